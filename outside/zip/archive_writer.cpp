// Temporary-file archive writing with a crash-safe rename into place.
#include "outside/zip/archive_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/directory_fd.h"
#include "host/fd_io.h"
#include "host/file_record.h"
#include "host/inherited_acl.h"
#include "host/name_parts.h"
#include "host/restored_metadata.h"
#include "outside/zip/work_files.h"
#include "outside/zip/memory_short.h"

namespace zipio {

namespace {

// Serves three uses: the most bytes buffer_ holds before it is written out, the size at which
// central records spill to their file, and the chunk in which they are copied back.
constexpr std::size_t kBufferSize = 1u << 20;
constexpr int kNameAttempts = 100;

std::string DirectoryOf(const std::string& path) { return std::string(host::SplitHostPath(path).directory); }

}  // namespace

// Doesn't throw for a missing name or directory: error_ says why and fd_ stays invalid, so error()
// has to be looked at before the place is given to a writer.
ArchivePlace::ArchivePlace(const std::string& archivePath) : path_(archivePath), name_(host::SplitHostPath(archivePath).name) {
  if (name_.empty()) {
    error_ = archivePath + ": no archive name";
    return;
  }
  fd_ = host::OpenDirectory(DirectoryOf(archivePath));
  if (!fd_.valid()) {
    ThrowWhenMemoryShort(errno);
    error_ = DirectoryOf(archivePath) + ": " + std::strerror(errno);
  }
}

// Only a taken name (EEXIST) is tried again, up to kNameAttempts times; other failures end the
// loop at once.
std::unique_ptr<ArchiveWriter> ArchiveWriter::Create(const ArchivePlace& place, std::string& error) {
  InstallInterruptCleanup();
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    // Owner-only until SetMode: nothing is readable by others before the
    // archive's own mode is known. An ACL inherited from the directory goes
    // before anything is written: SetMode would widen its mask, and with it
    // what the named users and groups of the ACL may read.
    auto file = std::make_unique<host::UnnamedFile>(place.directoryFd(), place.name(), ArchiveWorkName(), 0600);
    if (!file->valid() && errno == EEXIST) continue;
    if (!file->valid()) {
      ThrowWhenMemoryShort(errno);
      error = "cannot create a temporary file beside " + place.path() + ": " + std::strerror(errno);
      return nullptr;
    }
    const std::optional<host::FileRecord> status = host::RecordOf(file->fd());
    const int aclFailure = host::DropInheritedAcl(file->fd());
    // The writer takes the file over before aclFailure is looked at, so that returning early
    // cleans up through its destructor.
    std::unique_ptr<ArchiveWriter> writer(new ArchiveWriter(place, std::move(file)));
    if (aclFailure != 0) {  // the writer going removes the file
      ThrowWhenMemoryShort(aclFailure);
      error = "cannot remove the access list inherited by a temporary file beside " + place.path() + ": " +
              std::strerror(aclFailure);
      return nullptr;
    }
    // When the record can't be read the writer is still returned, with identity_ left at its
    // default.
    if (status) writer->identity_ = status->identity;
    return writer;
  }
  error = "cannot create a temporary file beside " + place.path() + ": every name tried was taken";
  return nullptr;
}

// guard_ asks file_ for its passing name, so file_ must stay declared before guard_ in the class.
ArchiveWriter::ArchiveWriter(const ArchivePlace& place, std::unique_ptr<host::UnnamedFile> file)
    : place_(place), file_(std::move(file)), guard_(place.directoryFd(), file_->passingName()) {
  buffer_.reserve(kBufferSize);
  // On the archive's file system: it has room for the records, which take
  // as much as they will in the archive.
  centralFd_ = host::ScratchFile(place.directoryFd(), ArchiveWorkName());
}

ArchiveWriter::~ArchiveWriter() = default;  // an uncommitted file goes with its work name, if it had one

// Keeps the first failure only. Once error_ is set, Write, Flush and AddCentralRecord refuse to go
// on, so Commit can't put a damaged file in place.
bool ArchiveWriter::Fail(const std::string& what, int error) {
  ThrowWhenMemoryShort(error);
  if (error_.empty()) error_ = what + ": " + std::strerror(error);
  return false;
}

bool ArchiveWriter::SetMode(std::uint32_t mode) {
  if (const int error = host::SetPermissionBits(fd(), mode); error != 0) return Fail("cannot set the archive's mode", error);
  return true;
}

bool ArchiveWriter::Flush() {
  if (!error_.empty()) return false;
  if (!host::WriteAll(fd(), buffer_.data(), buffer_.size())) return Fail("cannot write the archive", errno);
  buffer_.clear();
  return true;
}

// With 1,000,000 bytes buffered, a write of 100,000 would pass 1,048,576, so the buffer is flushed
// first and then holds just the new bytes.
bool ArchiveWriter::Write(const std::uint8_t* data, std::size_t length) {
  if (!error_.empty()) return false;
  position_ += length;
  if (buffer_.size() + length > kBufferSize && !Flush()) return false;
  // The buffer is empty here: had it held even one byte, the sum above would have passed the limit
  // and flushed it. So assign loses nothing.
  if (length >= kBufferSize) {
    buffer_.assign(data, data + length);
    return Flush();
  }
  buffer_.insert(buffer_.end(), data, data + length);
  return true;
}

bool ArchiveWriter::Rewrite(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
  // The bytes to overwrite may still be in the buffer; flushed later, they would undo the new
  // ones. position_ stays, as nothing is appended.
  if (!Flush()) return false;
  if (!host::WriteAllAt(fd(), bytes.data(), bytes.size(), offset)) return Fail("cannot write the archive", errno);
  return true;
}

bool ArchiveWriter::AddCentralRecord(const std::vector<std::uint8_t>& record) {
  if (!error_.empty()) return false;
  central_.insert(central_.end(), record.begin(), record.end());
  ++centralEntries_;
  // Without a file for the records central_ just keeps growing, and Commit writes it from memory.
  return central_.size() < kBufferSize || !centralFd_.valid() || SpillCentral();
}

bool ArchiveWriter::SpillCentral() {
  if (!host::WriteAllAt(centralFd_.get(), central_.data(), central_.size(), centralSpilled_)) {
    return Fail("cannot write the archive", errno);
  }
  centralSpilled_ += central_.size();
  central_.clear();
  return true;
}

bool ArchiveWriter::CopySpilledCentral() {
  std::vector<std::uint8_t> chunk(kBufferSize);
  for (std::uint64_t done = 0; done < centralSpilled_;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), centralSpilled_ - done));
    const std::ptrdiff_t n = host::ReadAt(centralFd_.get(), reinterpret_cast<char*>(chunk.data()), want, done);
    // A read of 0 means the file ends before the centralSpilled_ bytes counted, and sets no errno,
    // so EIO stands in.
    if (n <= 0) return Fail("cannot write the archive", n < 0 ? errno : EIO);
    if (!Write(chunk.data(), static_cast<std::size_t>(n))) return false;
    done += static_cast<std::uint64_t>(n);
  }
  return true;
}

// Central records are not taken back, so an entry's record should be added only once its data is
// final.
bool ArchiveWriter::TruncateTo(std::uint64_t offset) {
  if (!Flush()) return false;
  if (!host::CutFileTo(fd(), offset)) return Fail("cannot write the archive", errno);
  position_ = offset;
  return true;
}

bool ArchiveWriter::Commit(const std::vector<std::uint8_t>& comment) {
  // Taken before any record is written: with entries ending at 5,000 and 300 bytes of records, the
  // end records get offset 5,000 and size 300.
  std::uint64_t centralOffset = position_;
  // Spilled records are the older ones, so they go first to keep the order in which they were
  // added.
  if (!CopySpilledCentral() || !Write(central_)) return false;
  if (!Write(EndRecords(centralEntries_, centralOffset, position_ - centralOffset, comment))) return false;
  if (!Flush()) return false;
  // Synced before the rename, or a crash could leave the archive's name on data that never reached
  // the disk.
  if (!host::SyncToDisk(fd())) return Fail("cannot write the archive", errno);
  if (!file_->Replace()) return Fail("cannot rename into " + place_.path(), errno);
  host::SyncToDisk(place_.directoryFd());
  return true;
}

}  // namespace zipio
