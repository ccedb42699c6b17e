// A file held open while it is judged and erased, so that what was judged is
// what goes: opened below a directory held open by its exact name, never
// through a link, and while held written by no one. On POSIX by a read
// lease, which can't be had while anyone has the file open for writing and
// which a later open for writing breaks; on Windows by a share mode that
// lets no writer and no deleter in while the handle is open, and which
// can't be had while anyone else has it open so.
#pragma once

#include <optional>
#include <string>

#include "host/entry_at.h"
#include "host/unique_fd.h"

namespace host {

class HeldFile {
 public:
  // Who else may erase the file's names while it is held: nobody, or this
  // process too, by EraseNameAt (a file whose other names go with it).
  enum class OtherNames { kKept, kErasedToo };

  HeldFile(int directoryFd, const std::string& name, OtherNames otherNames = OtherNames::kKept);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // False when it could not be opened (error() tells why) or when someone
  // else has it open for writing (WantedForWriting()).
  bool opened() const { return fd_.valid(); }
  int error() const { return error_; }
  // Open for reading, at its start.
  int fd() const { return fd_.get(); }
  std::optional<FileStatus> Status() const { return StatusOf(fd_.get()); }
  // True when someone else holds it open for writing, or came to while it
  // was held (POSIX: the lease broken). On Windows also when someone holds
  // it open in a way that lets no deleter in.
  bool WantedForWriting() const;

  // Erases the name it was opened by, relative to the directory it was
  // opened in, and lets the file go. 0 or the errno (ENOENT counts as done).
  int Erase();

 private:
  int directoryFd_;
  std::string name_;
  UniqueFd fd_;
  int error_ = 0;
  bool leased_ = false;
  bool openForWriting_ = false;
};

}  // namespace host
