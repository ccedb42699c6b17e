// Writes a new archive into a temporary file beside its final name and puts
// it in place only on Commit(): data flushed and synced, renamed over the
// old archive, directory synced. Until then the old archive (or its absence)
// is untouched; a writer destroyed without Commit() removes its file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/zip/interrupt_cleanup.h"
#include "outside/zip/zip_format.h"

namespace zipio {

class ArchiveWriter {
 public:
  // nullptr with error set when the temporary file can't be made.
  static std::unique_ptr<ArchiveWriter> Create(const std::string& targetPath, std::string& error);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }
  std::uint64_t position() const { return position_; }
  const std::string& error() const { return error_; }

  // Appends bytes. False (error() set) once any write failed.
  bool Write(const std::uint8_t* data, std::size_t length);
  bool Write(const std::vector<std::uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
  // Overwrites bytes written before (a local header with its final values).
  bool Rewrite(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
  // Drops everything from offset on (an entry about to be written again).
  bool TruncateTo(std::uint64_t offset);

  // Remembers an entry for the central directory.
  void AddCentralEntry(EntryHeader entry) { central_.push_back(std::move(entry)); }
  std::size_t entryCount() const { return central_.size(); }

  // Writes the central directory and end records, syncs, sets the mode and
  // renames the file into place. False (error() set) on any failure.
  bool Commit(mode_t mode);

 private:
  ArchiveWriter(int fd, std::string tempPath, std::string targetPath);
  bool Flush();
  bool Fail(const std::string& what, int error);

  int fd_;
  std::string tempPath_;
  std::string targetPath_;
  TempPathGuard guard_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t position_ = 0;  // logical end, buffered bytes included
  std::vector<EntryHeader> central_;
  std::string error_;
  bool committed_ = false;
};

}  // namespace zipio
