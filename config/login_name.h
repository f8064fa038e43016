#pragma once
// Who a run is, as the history of saves records it: the login name.

#include <optional>
#include <string>
#include <string_view>

namespace vantorel {

// The name of the user `user` in `passwd`, text of the form of /etc/passwd (name:password:uid:
// ...). Lines of the compat form (+name, -name, +@group) and lines that are no entry are passed
// over; nothing where no entry has that uid.
std::optional<std::string> UserNameIn(std::string_view passwd, unsigned user);

// The login name of this run: LOGNAME as the system set it at the login (su and sudo set it to
// the user they run as); where it is unset or empty, the real user's name from /etc/passwd, and
// from the user database where /etc/passwd does not have it (the name services' lookup costs
// more than a save's own file steps, and tries nscd first); the real user's number where neither
// knows it.
std::string LoginName();

}  // namespace vantorel
