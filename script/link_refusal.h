#pragma once
// A run that writes, refused by a symbolic link of "QKT.CNF" that the link rule does not let it
// follow (config/link_rule.h), as its messages tell of it. The refusal comes before the lock and
// the load, so that nothing is read or made through the link and no one types changes that
// cannot be saved; the save refuses such a link again, should one be put there meanwhile.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/failure.h"
#include "config/link_rule.h"
#include "storage/file_system.h"

namespace vantorel {

// The first link on the way from "QKT.CNF" that a run of this process's user that writes does
// not follow; nothing where it may follow them all (or where the way cannot be walked, which the
// load and the save then report). `resolved`: what FollowLinks gave for "QKT.CNF" just now, which
// spares a file that is no link a second look.
std::optional<RefusedLink> LinkRefusedToWrite(
    FileSystem& files, const std::optional<ResolvedName>& resolved = std::nullopt);

// A run refused by a link: the failure it reports and the link.
struct LinkRefusal {
  Failure failure;
  RefusedLink link;
};

// The refusal of a run before its load: 75 at fileOpenLocation, on the link.
LinkRefusal LinkRefusalAtLoad(const RefusedLink& refused);

// The one line that tells of a refusal (no program name, no line end): "QKT.CNF: failure 75 in
// line# 310: QKT.CNF is a symbolic link of user 65534, to ...", each name as `shown` gives it.
std::string LinkRefusalLine(const LinkRefusal& refusal,
                            const std::function<std::string(std::string_view)>& shown);

// What the refusal of the file `name` that a command that writes takes settings from tells of its
// link (no program name, no line end): "../x.cnf is a symbolic link of user 65534 to
// ../secret/target, a file of user 0: ...", each name as `shown` gives it.
std::string SourceLinkRefusalText(const RefusedLink& refused, std::string_view name,
                                  const std::function<std::string(std::string_view)>& shown);

// The same as a failed load of that file tells it (--restore): "NAME: failure 75 in line# 310:
// NAME is a symbolic link of user 65534 to ...".
std::string SourceLinkRefusalLine(const RefusedLink& refused, const std::string& name,
                                  const std::function<std::string(std::string_view)>& shown);

}  // namespace vantorel
