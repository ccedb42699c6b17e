// Where extracted entries are written: a parent directory opened below the
// target without following links (made as needed), and in it one file (or
// link) at a time, written under a temporary name and renamed into place
// only when complete and checked, so no partial file ever appears under a
// real name.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/restored_metadata.h"
#include "host/unique_fd.h"
#include "host/unnamed_file.h"
#include "outside/zip/interrupt_cleanup.h"

namespace zipio {

// An open directory below the target. Owns its descriptor.
class ParentDirectory {
 public:
  // rootFd: the target directory; rootPath: its absolute path (for the
  // interrupt cleanup); parts: an entry's components, all but the last
  // naming directories.
  ParentDirectory(int rootFd, const std::string& rootPath, const std::vector<std::string>& parts);

  bool ok() const { return fd_.valid(); }
  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  const std::string& relative() const { return relative_; }
  // Why it could not be opened, and the errno.
  const std::string& error() const { return error_; }
  int failure() const { return failure_; }

 private:
  host::UniqueFd fd_;
  std::string path_;
  std::string relative_;
  std::string error_;
  int failure_ = 0;
};

class TargetFile {
 public:
  // parent must outlive the object.
  TargetFile(const ParentDirectory& parent, std::string leaf);
  ~TargetFile();  // removes the file unless committed
  TargetFile(const TargetFile&) = delete;
  TargetFile& operator=(const TargetFile&) = delete;

  // Makes the temporary file, without an inherited access ACL. False with
  // error set.
  bool Open(std::string& error);
  // Appends content. Runs of zero blocks become holes, so a sparse file
  // restored takes no more disk than it did.
  bool Write(const std::uint8_t* data, std::size_t length, std::string& error);
  // Writes content at an offset, zero blocks left as holes, from any
  // thread: the pieces of one entry are decoded side by side. The file
  // system writes one file one write at a time: the writes wait their turn
  // here, asleep, rather than spinning on its lock. failure gets the errno
  // of a failed write. SetLength then gives the whole length.
  bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t length, int& failure) const;
  void SetLength(std::uint64_t length) { size_ = length; }
  // Drops what was written, to write the content again from its start.
  bool Restart(std::string& error);
  // Gives the file its metadata (the owner only when set, which the
  // extractor does only where it may give owners), then renames it into
  // place.
  bool Commit(const host::RestoredMetadata& metadata, std::string& error);
  // Makes a symbolic link (temporary name, then renamed into place) with
  // the modification time and owner of metadata.
  bool CommitLink(const std::string& target, const host::RestoredMetadata& metadata, std::string& error);

  // errno of the last failure, to tell write failures from the rest.
  int failure() const { return failure_; }

 private:
  bool Fail(const std::string& what, std::string& error);

  const ParentDirectory& parent_;
  std::string leaf_;
  bool WriteAll(const std::uint8_t* data, std::size_t length, std::string& error);

  int fd() const { return file_->fd(); }

  // Unnamed until Commit where the file system allows, so an interrupted or
  // killed run leaves nothing; elsewhere, and for a link, under a work name
  // (work_files.h) that goes with the object unless committed.
  std::unique_ptr<host::UnnamedFile> file_;
  std::uint64_t size_ = 0;  // content length so far, holes included
  mutable std::mutex writing_;  // held by the write at an offset under way
  std::string linkName_;    // a link's work name until it is renamed into place
  TempPathGuard guard_;
  int failure_ = 0;
};

// Directory metadata restored after everything else was written; the mode,
// attributes and owner only on a directory this run made.
bool SetDirectoryAttributes(int rootFd, const std::vector<std::string>& parts, host::RestoredMetadata metadata);

}  // namespace zipio
