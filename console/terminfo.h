#pragma once
// The few terminfo functions the program uses, behind names of its own: <term.h> defines every
// capability name as a macro, so it is included in one source file only.

#include <string>

namespace vantorel::terminfo {

// Sets up the description of `type` (the TERM variable when null) for the terminal on `fd`;
// false when there is none. Replaces the description set up before.
bool SetUp(const char* type, int fd);
// Releases the description set up last.
void Release();

// The string capability `name`, empty when the description has none.
std::string String(const char* name);
// The boolean capability `name`.
bool Flag(const char* name);
// The string capability `name` with its parameters filled in, empty when there is none.
std::string WithParameters(const char* name, int first, int second = 0);
// A capability string `form`, as String gave it, with its parameters filled in; needs no
// description set up.
std::string Filled(const std::string& form, int first, int second = 0);

}  // namespace vantorel::terminfo
