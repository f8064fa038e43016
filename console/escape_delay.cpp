#include "console/escape_delay.h"

#include <cstdlib>

namespace vantorel {

std::chrono::milliseconds EscapeDelayOf(const char* setting) {
  if (setting == nullptr || *setting == '\0') return defaultEscapeDelay;
  char* end = nullptr;
  const long value = std::strtol(setting, &end, 10);
  if (*end != '\0' || value < 0 || value > 10000) return defaultEscapeDelay;
  return std::chrono::milliseconds(value);
}

std::chrono::milliseconds EscapeDelay() {
  return EscapeDelayOf(std::getenv("ESCDELAY"));
}

}  // namespace vantorel
