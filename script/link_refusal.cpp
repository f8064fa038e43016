/*
 * Finds out whether a link keeps a run from writing, and words the refusal. LinkRefusedToWrite
 * asks the link rule about "QKT.CNF" for the current operator; LinkRefusalAtLoad turns a refused
 * link into a failure, and the text functions pass the names through the caller's `shown` before
 * they reach a message.
 */
#include "script/link_refusal.h"

#include "config/config_fields.h"
#include "config/config_file.h"

namespace vantorel {

std::optional<RefusedLink> LinkRefusedToWrite(FileSystem& files,
                                              const std::optional<ResolvedName>& resolved) {
  const WayToWrite way = resolved
                             ? FollowLinksToWrite(files, configFileName, OperatorId(), *resolved)
                             : FollowLinksToWrite(files, configFileName, OperatorId());
  // Tested before `refused` is looked at: a way that ended in an error is no refusal here, and the
  // caller goes on to the load.
  if (way.resolved.error != 0) return std::nullopt;
  return way.refused;
}

LinkRefusal LinkRefusalAtLoad(const RefusedLink& refused) {
  return {{FailureCode::pathFileAccessError, fileOpenLocation, 0, refused.link}, refused};
}

std::string LinkRefusalLine(const LinkRefusal& refusal,
                            const std::function<std::string(std::string_view)>& shown) {
  const RefusedLink& link = refusal.link;
  const std::string name = shown(configFileName);
  return FailureText(refusal.failure, name,
                     RefusedLinkText(link, name, shown(link.link), shown(link.leadsTo)));
}

std::string SourceLinkRefusalText(const RefusedLink& refused, std::string_view name,
                                  const std::function<std::string(std::string_view)>& shown) {
  return RefusedLinkText(refused, shown(name), shown(refused.link), shown(refused.leadsTo));
}

std::string SourceLinkRefusalLine(const RefusedLink& refused, const std::string& name,
                                  const std::function<std::string(std::string_view)>& shown) {
  // Built by the same function as for "QKT.CNF", so both refusals carry the same code and
  // location.
  const LinkRefusal refusal = LinkRefusalAtLoad(refused);
  // `name` goes on as it is, since SourceLinkRefusalText applies `shown` itself; a name already
  // shown would be converted twice.
  return FailureText(refusal.failure, shown(name), SourceLinkRefusalText(refused, name, shown));
}

}  // namespace vantorel
