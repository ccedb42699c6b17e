// Counting the metadata an archive does not keep, for the one notice.
#include "host/unkept_metadata.h"

#include "host/thousands.h"

namespace host {

namespace {

// Entry i names the kind whose bit is 1 << i, so the order must stay that of UnkeptKind and of
// counts_.
constexpr const char* kKindNames[] = {"extended attributes", "access control lists",
                                      "hard links (each name stored as a copy of its own)",
                                      "set-user-ID, set-group-ID or sticky bits"};

}  // namespace

void UnkeptTally::Add(std::uint8_t kinds) {
  // A file with several bits set counts once under each: kinds of 5 raises counts_[0] and
  // counts_[2].
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    if ((kinds & (1u << i)) != 0) ++counts_[i];
  }
}

void UnkeptTally::Add(const UnkeptTally& other) {
  for (std::size_t i = 0; i < counts_.size(); ++i) counts_[i] += other.counts_[i];
}

std::string UnkeptTally::Notice() const {
  std::string kinds;
  for (std::size_t i = 0; i < counts_.size(); ++i) {
    if (counts_[i] == 0) continue;
    // The comma depends on what is written so far, not on i, as kinds with no files are skipped.
    if (!kinds.empty()) kinds += ", ";
    kinds += std::string(kKindNames[i]) + " (" + Counted(counts_[i], "file", "files") + ")";
  }
  return kinds.empty() ? "" : "not kept in the archive: " + kinds;
}

}  // namespace host
