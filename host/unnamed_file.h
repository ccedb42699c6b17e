// A new file made in a directory before it takes its name, so that it
// appears under the name only once it is ready (locked, its mode set, its
// bytes written): a run racing for the name never finds it half made, and a
// process killed before then leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <string>

#include "host/unique_fd.h"

namespace host {

class UnnamedFile {
 public:
  // A file of the given mode in the directory directoryFd: unnamed where the
  // file system makes such files, elsewhere under passingName (one the
  // caller's programs know as theirs, e.g. with the process ID in it).
  // valid() false on failure, with errno set.
  UnnamedFile(int directoryFd, std::string finalName, std::string passingName, mode_t mode);
  // The passing name ".NAME.PID".
  UnnamedFile(int directoryFd, const std::string& finalName, mode_t mode);
  ~UnnamedFile();
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;

  bool valid() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  const std::string& passingName() const { return passingName_; }
  // Gives the file its final name, never over an existing one; false with
  // errno (EEXIST when the name is taken).
  bool Publish();
  // Gives the file its final name in place of whatever has it: linked to it
  // when it is free, else linked under the passing name and renamed over
  // the final one. False with errno.
  bool Replace();
  // The descriptor, now the caller's.
  UniqueFd Release() { return std::move(fd_); }

 private:
  bool LinkAs(const std::string& name);
  void DropPassingName();

  int directoryFd_;
  std::string finalName_;
  std::string passingName_;
  bool named_ = false;  // the file is under passingName_ now
  UniqueFd fd_;
};

// A file for scratch data beside the files of directoryFd, on the same file
// system, gone when its descriptor closes: without a name where the file
// system makes such files, else under nameWhereNeeded, marked to go at its
// closing where the system can, and removed by the caller otherwise (on
// POSIX none is made: not valid()).
UniqueFd ScratchFile(int directoryFd, const std::string& nameWhereNeeded);

}  // namespace host
