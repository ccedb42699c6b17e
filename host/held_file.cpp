// A file held under a read lease on POSIX.
#include "host/held_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace host {

namespace {

// A lease is broken by a signal to its holder, SIGIO unless told otherwise,
// which would end this process; the break is seen by asking.
void IgnoreLeaseBreaks() {
  static std::once_flag once;
  std::call_once(once, [] { signal(SIGIO, SIG_IGN); });
}

}  // namespace

HeldFile::HeldFile(int directoryFd, const std::string& name, OtherNames)
    : directoryFd_(directoryFd), name_(name), fd_(OpenFileAt(directoryFd, name)) {
  if (!fd_.valid()) {
    error_ = errno;
    return;
  }
  IgnoreLeaseBreaks();
  if (fcntl(fd_.get(), F_SETLEASE, F_RDLCK) == 0) {
    leased_ = true;
  } else {
    // Where no lease can be had (another user's file without the right to
    // lease it, a file system without leases), the caller's other looks
    // decide alone.
    openForWriting_ = errno == EAGAIN;
  }
}

HeldFile::~HeldFile() {
  if (leased_) fcntl(fd_.get(), F_SETLEASE, F_UNLCK);
}

bool HeldFile::WantedForWriting() const {
  return openForWriting_ || (leased_ && fcntl(fd_.get(), F_GETLEASE) != F_RDLCK);
}

int HeldFile::Erase() {
  if (unlinkat(directoryFd_, name_.c_str(), 0) == 0 || errno == ENOENT) return 0;
  return errno;
}

}  // namespace host
