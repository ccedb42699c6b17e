// Temporary-name extraction targets.
#include "outside/zip/target_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/directory_fd.h"
#include "host/fd_io.h"
#include "host/inherited_acl.h"
#include "host/symbolic_link.h"
#include "outside/zip/safe_paths.h"
#include "outside/zip/work_files.h"
#include "zipread/entry_names.h"

namespace zipio {

namespace {

// Zero runs of whole blocks of this size are skipped instead of written.
constexpr std::size_t kHoleBlock = 64 * 1024;


}  // namespace

ParentDirectory::ParentDirectory(int rootFd, const std::string& rootPath, const std::vector<std::string>& parts)
    : relative_(zipread::JoinParts(parts, parts.size() - 1)) {
  path_ = relative_.empty() ? rootPath : rootPath + "/" + relative_;
  fd_.reset(OpenDirectoryBelow(rootFd, parts, parts.size() - 1, true));
  if (fd_.valid()) return;
  failure_ = errno;
  if (failure_ == ELOOP || failure_ == ENOTDIR) {
    error_ = "would be written through a link or into a file";
  } else {
    error_ = std::string("cannot make its directory: ") + std::strerror(failure_);
  }
}

TargetFile::TargetFile(const ParentDirectory& parent, std::string leaf) : parent_(parent), leaf_(std::move(leaf)) {}

TargetFile::~TargetFile() {
  if (!linkName_.empty()) host::RemoveFileAt(parent_.fd(), linkName_);
}

bool TargetFile::Fail(const std::string& what, std::string& error) {
  failure_ = errno;
  error = what + ": " + std::strerror(failure_);
  return false;
}

bool TargetFile::Open(std::string& error) {
  file_ = std::make_unique<host::UnnamedFile>(parent_.fd(), leaf_, ExtractedWorkName(), 0600);
  guard_ = TempPathGuard(parent_.path() + "/" + file_->passingName());
  if (!file_->valid()) return Fail("cannot create", error);
  // The file comes back with the archived mode alone: an access ACL
  // inherited from a default ACL of its directory would, once Commit sets
  // the mode, let its named users and groups in as well.
  if (const int failure = host::DropInheritedAcl(fd()); failure != 0) {
    errno = failure;
    return Fail("cannot create", error);
  }
  return true;
}

bool TargetFile::WriteAll(const std::uint8_t* data, std::size_t length, std::string& error) {
  return host::WriteAll(fd(), data, length) || Fail("cannot write", error);
}

namespace {

// Calls write(start, length) for each run of data between the zero blocks
// of kHoleBlock bytes, and skip(length) for each run of such blocks.
template <typename WriteRun, typename SkipRun>
bool SplitAtHoles(const std::uint8_t* data, std::size_t length, WriteRun write, SkipRun skip) {
  static const std::uint8_t kZeros[kHoleBlock] = {};
  std::size_t start = 0;  // first byte not yet written or skipped
  for (std::size_t at = 0; at < length; at += kHoleBlock) {
    std::size_t piece = std::min(kHoleBlock, length - at);
    if (piece < kHoleBlock || std::memcmp(data + at, kZeros, piece) != 0) continue;
    if (!write(start, at - start) || !skip(piece)) return false;
    start = at + piece;
  }
  return write(start, length - start);
}

}  // namespace

bool TargetFile::Write(const std::uint8_t* data, std::size_t length, std::string& error) {
  const bool ok = SplitAtHoles(
      data, length, [&](std::size_t start, std::size_t run) { return WriteAll(data + start, run, error); },
      [&](std::size_t run) { return host::SkipAhead(fd(), run) || Fail("cannot write", error); });
  if (ok) size_ += length;
  return ok;
}

bool TargetFile::WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t length, int& failure) const {
  const bool ok = SplitAtHoles(
      data, length,
      [&](std::size_t start, std::size_t run) {
        if (run == 0) return true;
        std::lock_guard lock(writing_);
        return host::WriteAllAt(fd(), data + start, run, offset + start);
      },
      [](std::size_t) { return true; });
  if (!ok) failure = errno;
  return ok;
}

bool TargetFile::Restart(std::string& error) {
  size_ = 0;
  if (!host::CutFileTo(fd(), 0)) return Fail("cannot write", error);
  return true;
}

bool TargetFile::Commit(const host::RestoredMetadata& metadata, std::string& error) {
  // A hole at the end has no bytes written after it: the length sets it.
  if (!host::CutFileTo(fd(), size_)) return Fail("cannot write", error);
  if (const int failure = host::RestoreMetadata(fd(), metadata); failure != 0) {
    errno = failure;
    return Fail("cannot set its attributes", error);
  }
  if (!file_->Replace()) return Fail("cannot rename", error);
  host::UniqueFd written = file_->Release();
  if (!host::CloseReportingFailure(written)) return Fail("cannot write", error);
  return true;
}

bool TargetFile::CommitLink(const std::string& target, const host::RestoredMetadata& metadata, std::string& error) {
  const std::string workName = ExtractedWorkName();
  guard_ = TempPathGuard(parent_.path() + "/" + workName);
  std::optional<std::pair<std::uint32_t, std::uint32_t>> owner;
  if (metadata.setOwner) owner.emplace(metadata.uid, metadata.gid);
  if (const int failure = host::MakeLinkAt(parent_.fd(), target, workName, metadata.modified, owner); failure != 0) {
    errno = failure;
    return Fail("cannot link", error);
  }
  linkName_ = workName;
  if (const int failure = host::RenameAt(parent_.fd(), linkName_, leaf_); failure != 0) {
    errno = failure;
    return Fail("cannot rename", error);
  }
  linkName_.clear();
  return true;
}

bool SetDirectoryAttributes(int rootFd, const std::vector<std::string>& parts, host::RestoredMetadata metadata) {
  const host::UniqueFd fd(OpenDirectoryBelow(rootFd, parts, parts.size(), false));
  if (!fd.valid()) return false;
  if (!MadeByThisRun(fd.get())) {  // the user's as it was
    metadata.setPermissions = false;
    metadata.setAttributes = false;
    metadata.setOwner = false;
  }
  return host::RestoreMetadata(fd.get(), metadata) == 0;
}

}  // namespace zipio
