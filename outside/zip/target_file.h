// One file (or link) being extracted: written under a temporary name in its
// final directory and renamed into place only when complete and checked, so
// no partial file ever appears under a real name. Directories on the way
// are made below the target, never through a link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outside/zip/interrupt_cleanup.h"

namespace zipio {

class TargetFile {
 public:
  // rootFd: the target directory; rootPath: its absolute path (for the
  // interrupt cleanup); parts: the entry's components below it.
  TargetFile(int rootFd, const std::string& rootPath, const std::vector<std::string>& parts);
  ~TargetFile();  // removes the temporary file unless committed
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Makes the directories and the temporary file. False with error set.
  bool Open(std::string& error);
  bool Write(const std::uint8_t* data, std::size_t length, std::string& error);
  // Sets mode (permission bits) and mtime, then renames into place.
  bool Commit(std::uint32_t mode, std::int64_t mtime, std::string& error);
  // Makes a symbolic link (temporary name, then renamed into place).
  bool CommitLink(const std::string& target, std::int64_t mtime, std::string& error);

  // errno of the last failure, to tell write failures from the rest.
  int failure() const { return failure_; }

 private:
  bool OpenDirectory(std::string& error);
  bool Fail(const std::string& what, std::string& error);

  int rootFd_;
  std::string rootPath_;
  std::vector<std::string> parts_;
  int dirFd_ = -1;
  int fd_ = -1;
  std::string tempName_;
  TempPathGuard guard_;
  bool committed_ = false;
  int failure_ = 0;
};

// Directory mode and time restored after everything else was written.
bool SetDirectoryAttributes(int rootFd, const std::vector<std::string>& parts, std::uint32_t mode, std::int64_t mtime);

}  // namespace zipio
