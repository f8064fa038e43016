/*
 * Tries the sources of a name from the cheapest to the dearest and stops at the first that
 * answers; a source that fails just leads to the next. The local passwd text is read whole and
 * then parsed as views into it, so UserNameIn asks nothing of the system.
 */
#include "config/login_name.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vantorel {

namespace {

// The field `index` (from 0) of one line of /etc/passwd, or nothing where it has fewer.
std::optional<std::string_view> Field(std::string_view line, int index) {
  // Each round drops one field with its colon: of "ann:x:1000:5", index 2 leaves "1000:5", which
  // is then cut to "1000".
  for (int i = 0; i < index; ++i) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    line.remove_prefix(colon + 1);
  }
  return line.substr(0, line.find(':'));
}

// /etc/passwd whole, or nothing where it cannot be read or is larger than any sound one.
std::optional<std::string> LocalPasswd() {
  constexpr std::size_t most = 4 << 20;
  const int in = ::open("/etc/passwd", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in < 0) return std::nullopt;
  std::string text;
  char buffer[16384];
  bool whole = false;
  while (text.size() <= most) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got <= 0) {
      whole = got == 0;
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(in);
  // A text cut short could end inside a uid, 1000 read as 100, and give the wrong name.
  if (!whole) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> UserNameIn(std::string_view passwd, unsigned user) {
  while (!passwd.empty()) {
    const std::size_t end = passwd.find('\n');
    const std::string_view line = passwd.substr(0, end);
    // npos + 1 would wrap to 0, and a last line without a line feed would be read for ever.
    passwd.remove_prefix(end == std::string_view::npos ? passwd.size() : end + 1);
    if (line.empty() || line[0] == '+' || line[0] == '-') continue;
    const std::optional<std::string_view> name = Field(line, 0);
    const std::optional<std::string_view> uid = Field(line, 2);
    if (!name || !uid || name->empty() || uid->empty()) continue;
    unsigned value = 0;
    const auto [stop, error] = std::from_chars(uid->data(), uid->data() + uid->size(), value);
    // from_chars stops without an error at the first character that is no digit: "10x" gives 10,
    // and only `stop` tells.
    if (error != std::errc{} || stop != uid->data() + uid->size() || value != user) continue;
    return std::string(*name);
  }
  return std::nullopt;
}

std::string LoginName() {
  const char* login = std::getenv("LOGNAME");
  if (login != nullptr && *login != '\0') return login;
  const uid_t user = ::getuid();
  if (const std::optional<std::string> passwd = LocalPasswd()) {
    if (std::optional<std::string> name = UserNameIn(*passwd, user)) return *std::move(name);
  }
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  // An unknown user gives 0 too, with `found` null.
  if (::getpwuid_r(user, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(user);
}

}  // namespace vantorel
