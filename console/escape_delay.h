#pragma once
// How long the terminals wait after Esc for the rest of a key's sequence before they take it as
// the escape key alone: the ESCDELAY variable in milliseconds, 25 unless it is set to a whole
// number from 0 to 10000. The terminal form and the plain form read it alike, as they open.

#include <chrono>

namespace vantorel {

inline constexpr std::chrono::milliseconds defaultEscapeDelay{25};

// The delay that `setting`, a value of ESCDELAY (null where it is not set), gives.
std::chrono::milliseconds EscapeDelayOf(const char* setting);

// The delay that the environment gives.
std::chrono::milliseconds EscapeDelay();

}  // namespace vantorel
