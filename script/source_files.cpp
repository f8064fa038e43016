/*
 * Routes opens by exact name and records a refusal beside the result.
 */
#include "script/source_files.h"

namespace vantorel {

Opened<InputFile> SourceFiles::OpenForReading(const std::string& name) {
  if (name != source_) return inner_.OpenForReading(name);
  OpenedToWrite opened = OpenForReadingToWrite(inner_, name, operatorId_);
  // The first refusal stays, whatever later opens give.
  if (opened.refused && !refused_) refused_ = std::move(opened.refused);
  return std::move(opened.opened);
}

}  // namespace vantorel
