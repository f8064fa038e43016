#include "config/link_rule.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "storage/path_name.h"

namespace vantorel {

namespace {

constexpr int maxLinkHops = 40;  // as many as the system itself follows
constexpr unsigned rootId = 0;

// The parts of `text` still to be walked, the next one last. A text that ends in "/" names a
// directory: a "." after its last part asks for one.
void PushParts(std::string_view text, std::vector<std::string>& rest) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (text.size() > 1 && text.ends_with('/')) parts.emplace_back(".");
  rest.insert(rest.end(), parts.rbegin(), parts.rend());
}

// The rest of the way put after `at`, for a way that ends early.
std::string WithRest(std::string at, const std::vector<std::string>& rest) {
  for (auto part = rest.rbegin(); part != rest.rend(); ++part) at = JoinedPath(at, *part);
  return at;
}

// The directory above `at`, a way in which every part but ".." is a directory and no link.
std::string Parent(const std::string& at) {
  if (at.empty() || BaseNameOf(at) == "..") return JoinedPath(at.empty() ? "." : at, "..");
  if (at == "/") return at;
  const std::string parent = DirectoryOf(at);
  return parent == "." ? std::string() : parent;
}

struct Crossed {
  std::string name;
  FileStatus status;
};

// The way walked a part at a time, each link's text put in its place; every link crossed is
// noted in `crossed`.
ResolvedName Walk(FileSystem& files, const std::string& name, std::vector<Crossed>& crossed) {
  std::vector<std::string> rest;
  PushParts(name, rest);
  std::string at = name.starts_with('/') ? "/" : "";  // empty: the working directory
  int hops = 0;
  while (!rest.empty()) {
    const std::string part = std::move(rest.back());
    rest.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      at = Parent(at);
      continue;
    }
    const std::string next = JoinedPath(at.empty() ? "." : at, part);
    const NameStatus looked = files.Status(next);
    if (looked.error != 0) return {next, std::nullopt, looked.error};
    if (!looked.status) return {WithRest(next, rest), std::nullopt, 0};
    if (looked.status->kind == FileKind::symbolicLink) {
      if (++hops > maxLinkHops) return {next, std::nullopt, ELOOP};
      crossed.push_back({next, *looked.status});
      const LinkText text = files.ReadLink(next);
      if (text.error != 0) return {next, std::nullopt, text.error};
      if (text.text.empty()) return {next, std::nullopt, ENOENT};
      if (text.text.starts_with('/')) at = "/";
      PushParts(text.text, rest);
      continue;
    }
    if (looked.status->kind != FileKind::directory) {
      // A file with more parts after it, even a "." alone: no file is there, as the system says
      // (ENOTDIR).
      if (!rest.empty()) return {WithRest(next, rest), std::nullopt, 0};
      return {next, looked.status, 0};
    }
    if (rest.empty()) return {next, looked.status, 0};
    at = next;
  }
  // The way ends at a directory by "." or "..".
  const std::string end = at.empty() ? "." : at;
  const NameStatus looked = files.Status(end);
  return {end, looked.status, looked.error};
}

}  // namespace

bool MayFollowToWrite(const FileStatus& link, const std::optional<FileStatus>& target,
                      unsigned operatorId) {
  if (link.links > 1) return false;
  if (link.owner == operatorId || link.owner == rootId) return true;
  return target && target->owner == link.owner;
}

WayToWrite FollowLinksToWrite(FileSystem& files, const std::string& name, unsigned operatorId) {
  std::vector<Crossed> crossed;
  WayToWrite way{Walk(files, name, crossed), std::nullopt};
  const std::optional<FileStatus>& target = way.resolved.status;
  for (const Crossed& link : crossed) {
    if (MayFollowToWrite(link.status, target, operatorId)) continue;
    way.refused = RefusedLink{link.name, link.status.owner, link.status.links, way.resolved.name,
                              target ? std::optional(target->owner) : std::nullopt};
    break;
  }
  return way;
}

OpenedToWrite OpenForReadingToWrite(FileSystem& files, const std::string& name,
                                    unsigned operatorId) {
  constexpr int waysWalked = 3;
  for (int walk = 0; walk < waysWalked; ++walk) {
    WayToWrite way = FollowLinksToWrite(files, name, operatorId);
    if (way.refused) return {{nullptr, EACCES}, std::move(way.refused)};
    if (way.resolved.error != 0) return {{nullptr, way.resolved.error}, std::nullopt};
    // The name at the end holds no link: the open says why none is there, as the system would.
    Opened<InputFile> opened = files.OpenForReadingNoFollow(way.resolved.name);
    if (!opened.file) {
      if (opened.error == ELOOP) continue;  // a link put at the end since the walk
      return {std::move(opened), std::nullopt};
    }
    const std::optional<FileStatus> open = opened.file->Status();
    if (!open) return {std::move(opened), std::nullopt};
    const std::optional<FileStatus>& walked = way.resolved.status;
    if (!walked || open->device != walked->device || open->inode != walked->inode) continue;
    if (open->kind != FileKind::regular) {
      return {{nullptr, open->kind == FileKind::directory ? EISDIR : EPERM}, std::nullopt};
    }
    return {std::move(opened), std::nullopt};
  }
  return {{nullptr, EAGAIN}, std::nullopt};
}

WayToWrite FollowLinksToWrite(FileSystem& files, const std::string& name, unsigned operatorId,
                              const ResolvedName& resolved) {
  // A link on the way would have changed the name (one that leads back to it goes round, ELOOP).
  const bool onePart =
      !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
  if (onePart && resolved.error == 0 && resolved.name == name) return {resolved, std::nullopt};
  return FollowLinksToWrite(files, name, operatorId);
}

unsigned OperatorId() {
  return static_cast<unsigned>(::geteuid());
}

std::string RefusedLinkText(const RefusedLink& refused, std::string_view shownName,
                            std::string_view shownLink, std::string_view shownTarget) {
  const std::string link =
      "a symbolic link of user " + std::to_string(refused.owner) +
      (refused.names > 1 ? " with " + std::to_string(refused.names) + " names (hard links)" : "");
  std::string text(shownName);
  text += shownLink == shownName ? " is " + link
                                 : " leads through " + std::string(shownLink) + ", " + link + ",";
  text += " to " + std::string(shownTarget);
  text += refused.targetOwner ? ", a file of user " + std::to_string(*refused.targetOwner)
                              : ", where no file is";
  text += refused.names > 1
              ? ": a run that writes follows no link with more than one name, which anyone may "
                "have given it"
              : ": a run that writes follows only links owned by its own user, by root or by the "
                "file's owner";
  return text;
}

}  // namespace vantorel
