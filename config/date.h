#pragma once
// A day of the calendar, as a save stamps it on the file.

namespace vantorel {

struct Date {
  int month = 1;  // 1 to 12
  int day = 1;    // 1 to 31
  int year = 1970;
};

}  // namespace vantorel
