#include "console/terminfo.h"

#include <term.h>

namespace vantorel::terminfo {

namespace {

bool Present(const char* value) {
  return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

}  // namespace

bool SetUp(const char* type, int fd) {
  if (cur_term != nullptr) Release();
  int result = 0;
  return setupterm(type, fd, &result) == 0 && result == 1;
}

void Release() {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

std::string String(const char* name) {
  if (cur_term == nullptr) return {};
  const char* value = tigetstr(name);
  return Present(value) ? std::string(value) : std::string();
}

bool Flag(const char* name) {
  return cur_term != nullptr && tigetflag(name) > 0;
}

std::string WithParameters(const char* name, int first, int second) {
  return Filled(String(name), first, second);
}

std::string Filled(const std::string& form, int first, int second) {
  if (form.empty()) return {};
  const char* value = tiparm(form.c_str(), first, second);
  return Present(value) ? std::string(value) : std::string();
}

}  // namespace vantorel::terminfo
