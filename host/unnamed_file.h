// A new file made in a directory before it takes its name, so that it
// appears under the name only once it is ready (locked, its mode set): a run
// racing for the name never finds it half made.
#pragma once

#include <sys/types.h>

#include <string>

#include "host/unique_fd.h"

namespace host {

class UnnamedFile {
 public:
  // A file of the given mode in the directory directoryFd: unnamed where the
  // file system makes such files, elsewhere under a passing name of this
  // process beside the final one (".NAME.PID"). valid() false on failure,
  // with errno set.
  UnnamedFile(int directoryFd, const std::string& finalName, mode_t mode);
  ~UnnamedFile();
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  // Gives the file its final name, never over an existing one; false with
  // errno (EEXIST when the name is taken). The passing name goes either way.
  bool Publish();
  // The descriptor, now the caller's.
  UniqueFd Release() { return std::move(fd_); }

 private:
  int directoryFd_;
  std::string finalName_;
  std::string passingName_;  // empty when the file was made unnamed
  UniqueFd fd_;
};

}  // namespace host
