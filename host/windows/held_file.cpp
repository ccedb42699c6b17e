// A file held on Windows by its share mode: opened for reading and deletion
// while letting others only read it (and, for a file whose other names go
// too, delete them), so that no one can open it for writing, or erase or
// rename it, until it is let go; and no such handle can be had while anyone
// else has it open for writing.
#include "host/held_file.h"

#include <fcntl.h>

#include <cerrno>

#include "host/windows/handle_below.h"
#include "host/windows/native_path.h"

namespace host {

HeldFile::HeldFile(int directoryFd, const std::string& name, OtherNames otherNames)
    : directoryFd_(directoryFd), name_(name) {
  const ULONG share = otherNames == OtherNames::kErasedToo ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ;
  const windows::OpenBelowHow how{GENERIC_READ | DELETE, share, FILE_NON_DIRECTORY_FILE};
  NTSTATUS status = 0;
  const HANDLE handle = windows::OpenBelow(directoryFd, name, how, &status);
  if (handle == nullptr) {
    error_ = errno;
    openForWriting_ = status == static_cast<NTSTATUS>(0xC0000043L);  // STATUS_SHARING_VIOLATION
    return;
  }
  if (windows::NoReparsePoint(handle) == nullptr) {
    error_ = errno;
    return;
  }
  fd_ = windows::DescriptorOfHandle(handle, _O_RDONLY);
  if (!fd_.valid()) error_ = errno;
}

HeldFile::~HeldFile() = default;

bool HeldFile::WantedForWriting() const { return openForWriting_; }

int HeldFile::Erase() {
  const int error = windows::MarkForDeletion(windows::HandleOf(fd_.get()));
  // Where the deletion waits for the last handle, this one must go first.
  fd_.reset();
  return error;
}

}  // namespace host
