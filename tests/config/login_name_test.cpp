// The login name that the history records: a user's name found in text of the form of
// /etc/passwd, and LOGNAME before it.

#include "config/login_name.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vantorel {
namespace {

TEST(LoginNameTest, AUsersNameIsTheNameOfTheFirstEntryWithItsNumber) {
  const std::string passwd =
      "root:x:0:0:root:/root:/bin/bash\n"
      "+:::::: \n"  // the compat form: no entry
      "-ann:x:1000:1000::/home/ann:/bin/sh\n"
      "broken line\n"  // no fields
      "short:x\n"      // no number
      "odd:x:10o0:1000::/:/bin/sh\n"
      "big:x:4294967296:1::/:/bin/sh\n"
      "ann:x:1000:1000:Ann:/home/ann:/bin/sh\n"
      "again:x:1000:1000::/:/bin/sh\n"
      ":x:1001:1::/:/bin/sh\n"     // no name
      "last:x:1002:1::/:/bin/sh";  // no line end
  struct Case {
    unsigned user;
    std::optional<std::string> name;
  };
  for (const Case& c : {Case{0, "root"}, Case{1000, "ann"}, Case{1002, "last"}, Case{1001, {}},
                        Case{100, {}}, Case{0xFFFFFFFFu, {}}}) {
    SCOPED_TRACE(c.user);
    EXPECT_EQ(UserNameIn(passwd, c.user), c.name);
  }
  EXPECT_EQ(UserNameIn("", 0), std::nullopt);
}

// A scoped value of LOGNAME, put back as it was.
class LoginVariable {
 public:
  explicit LoginVariable(const char* value) {
    if (const char* old = std::getenv("LOGNAME")) old_ = old;
    if (value != nullptr) {
      ::setenv("LOGNAME", value, 1);
    } else {
      ::unsetenv("LOGNAME");
    }
  }
  ~LoginVariable() {
    if (old_) {
      ::setenv("LOGNAME", old_->c_str(), 1);
    } else {
      ::unsetenv("LOGNAME");
    }
  }
  LoginVariable(const LoginVariable&) = delete;
  LoginVariable& operator=(const LoginVariable&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(LoginNameTest, IsLognameOrTheRealUsersNameAsTheUserDatabaseKnowsIt) {
  const passwd* entry = ::getpwuid(::getuid());
  const std::string known = entry != nullptr ? entry->pw_name : std::to_string(::getuid());
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    const LoginVariable login(value);
    EXPECT_EQ(LoginName(), known);
  }
  const LoginVariable login("planner");
  EXPECT_EQ(LoginName(), "planner");
}

}  // namespace
}  // namespace vantorel
