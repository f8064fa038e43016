#pragma once
// Which symbolic links a run that writes follows from "QKT.CNF". A run works for its user, who
// may be root, in a directory that another user may write; a link there that the other user made
// would have the run write, for that user, a file that only the run's user may write. So a run
// that writes follows a link only where whoever made the link could have written the file
// anyway: the link's owner is the run's own user, or root, or the owner of the file at the end
// of the way. A link with more than one name (a hard link of a symbolic link) tells nothing of
// who gave it the name it is reached by, and is not followed. The file that a run that writes
// takes settings from is reached by the same rule, since what it reads goes into a file that
// others may read, or into its refusals. A run that only reads follows any link: what it shows
// goes to its own user.

#include <optional>
#include <string>
#include <string_view>

#include "storage/file_system.h"

namespace vantorel {

// Whether a run of the user `operatorId` that writes may follow the symbolic link `link` (its
// own status) on a way that ends at `target` (none where no file is there).
bool MayFollowToWrite(const FileStatus& link, const std::optional<FileStatus>& target,
                      unsigned operatorId);

// The first link on a way that a run that writes does not follow.
struct RefusedLink {
  std::string link;                     // the link's name, as the way reaches it
  unsigned owner = 0;                   // the link's owner
  unsigned long names = 1;              // how many names (hard links) the link has
  std::string leadsTo;                  // the name at the end of the way
  std::optional<unsigned> targetOwner;  // the owner of the file there; none where none is
  bool operator==(const RefusedLink&) const = default;
};

// The way from `name` to the file it stands for, with every symbolic link on it followed, those
// that directory parts of a link's text name among them: the name at the end, in which no link is
// left, and what stands there, as FollowLinks gives them; and the first link of the way that a
// run of `operatorId` that writes does not follow, where there is one.
struct WayToWrite {
  ResolvedName resolved;
  std::optional<RefusedLink> refused;
};
WayToWrite FollowLinksToWrite(FileSystem& files, const std::string& name, unsigned operatorId);
// The same, where FollowLinks has just given `resolved` for `name`: a name of one part that
// stands for itself crossed no link, and is not looked at again.
WayToWrite FollowLinksToWrite(FileSystem& files, const std::string& name, unsigned operatorId,
                              const ResolvedName& resolved);

// The file `name` opened for reading by a run of `operatorId` that writes (a file it takes
// settings from): the way walked by FollowLinksToWrite, and the file at its end opened without
// following a link and taken only where the open file itself (where it tells what it is) is a
// regular file and the one the way was judged by. A way that changes between the walk and the
// open is walked again, a few times at most (then EAGAIN). Where a link on the way is refused,
// no file and EACCES, and the link.
struct OpenedToWrite {
  Opened<InputFile> opened;
  std::optional<RefusedLink> refused;
};
OpenedToWrite OpenForReadingToWrite(FileSystem& files, const std::string& name,
                                    unsigned operatorId);

// The user this process acts for: its effective user id.
unsigned OperatorId();

// What a refusal tells, its names as the message shows them: `shownName` the name the way began
// at, `shownLink` the refused link, `shownTarget` where the way ends.
std::string RefusedLinkText(const RefusedLink& refused, std::string_view shownName,
                            std::string_view shownLink, std::string_view shownTarget);

}  // namespace vantorel
