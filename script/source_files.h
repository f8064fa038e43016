#pragma once
// The file that a command that writes takes settings from (--load FILE, --restore FILE), read as
// the link rule lets such a run read it (config/link_rule.h): through no link of another user
// that leads to a file of a third, and judged by the file it has open, not by its name.

#include <optional>
#include <string>

#include "config/link_rule.h"
#include "storage/passing_file_system.h"

namespace vantorel {

// The file system `inner` in which the name `source` is opened by OpenForReadingToWrite, each
// time it is opened; every other call and name passed on.
class SourceFiles final : public PassingFileSystem {
 public:
  SourceFiles(FileSystem& inner, std::string source, unsigned operatorId)
      : PassingFileSystem(inner), source_(std::move(source)), operatorId_(operatorId) {}

  Opened<InputFile> OpenForReading(const std::string& name) override;

  // The link by which an open of the source was refused, where one was.
  const std::optional<RefusedLink>& Refused() const { return refused_; }

 private:
  std::string source_;
  unsigned operatorId_;
  std::optional<RefusedLink> refused_;
};

}  // namespace vantorel
