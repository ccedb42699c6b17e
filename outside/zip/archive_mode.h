// Who may read an archive: no class of users (owner, group, other) that
// could not read every file in it where the file lies. A class reaches a
// file when each directory on its way from the walk's start lets that class
// search it (x) and the file lets it read (r). An access control list gives
// rights the mode bits don't show, so a file or a directory on the way with
// one leaves the archive to its owner alone.
#pragma once

#include <cstdint>

#include "outside/zip/tree_walk.h"

namespace zipio {

// The bits a directory lets through to what is below it: all of a class's
// bits when it may search the directory (by its mode, st_mode), none when
// not. The owner's always pass (the owner may change any mode); group and
// other pass none when the directory has an access control list beyond its
// mode bits.
std::uint16_t BitsPastDirectory(int fd, std::uint32_t mode);

class ArchiveMode {
 public:
  // start: the mode an archive without files would get; an update passes
  // the old archive's, so it never gets more readable.
  explicit ArchiveMode(std::uint32_t start) : mode_(start & 0777) {}

  // Narrows the mode by an archived file: group and other keep a bit only
  // when the file has it and they reach it. A directory narrows nothing by
  // itself: its bits are on the way of what is below it.
  void Add(const SourceFile& file, bool hasAccessList);

  std::uint32_t mode() const { return mode_; }

 private:
  std::uint32_t mode_;
};

}  // namespace zipio
