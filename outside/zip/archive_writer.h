// Writes a new archive into a temporary file beside its final name and puts
// it in place only on Commit(): data flushed and synced, renamed over the
// old archive, directory synced. Until then the old archive (or its absence)
// is untouched; a writer destroyed without Commit() removes its file. All of
// it goes through a descriptor of the archive's directory, so a tree moved
// meanwhile gets no stray file and the archive lands where it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/file_identity.h"
#include "host/unique_fd.h"
#include "host/unnamed_file.h"
#include "outside/zip/interrupt_cleanup.h"
#include "outside/zip/zip_format.h"

namespace zipio {

// The directory an archive is in, held open, and the archive's name in it.
class ArchivePlace {
 public:
  explicit ArchivePlace(const std::string& archivePath);
  ArchivePlace(const ArchivePlace&) = delete;
  ArchivePlace& operator=(const ArchivePlace&) = delete;

  // Empty when the directory is open; else why not.
  const std::string& error() const { return error_; }
  int directoryFd() const { return fd_.get(); }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string name_;
  host::UniqueFd fd_;
  std::string error_;
};

class ArchiveWriter {
 public:
  // nullptr with error set when the temporary file can't be made. The place
  // must outlive the writer.
  static std::unique_ptr<ArchiveWriter> Create(const ArchivePlace& place, std::string& error);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  const host::FileIdentity& identity() const { return identity_; }
  std::uint64_t position() const { return position_; }
  const std::string& error() const { return error_; }

  // Sets the archive's permission bits, once what decides them is known.
  // Until then the file is its owner's alone, with no inherited ACL, so
  // its data is never more readable than the archive will be.
  bool SetMode(std::uint32_t mode);

  // Appends bytes. False (error() set) once any write failed.
  bool Write(const std::uint8_t* data, std::size_t length);
  bool Write(const std::vector<std::uint8_t>& bytes) { return Write(bytes.data(), bytes.size()); }
  // Overwrites bytes written before (a local header with its final values).
  bool Rewrite(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
  // Drops everything from offset on (an entry about to be written again).
  bool TruncateTo(std::uint64_t offset);

  // Makes the entry's record of the central directory. The records wait in
  // a file without a name beside the archive (in memory where the file
  // system makes no such file), so an archive of a million entries holds
  // none of them in memory. False (error() set) when it can't be written.
  bool AddCentralEntry(const EntryHeader& entry) { return AddCentralRecord(CentralEntry(entry)); }
  // The same with a record made already (one kept from an old archive).
  bool AddCentralRecord(const std::vector<std::uint8_t>& record);
  std::uint64_t entryCount() const { return centralEntries_; }

  // Writes the central directory and end records, with the archive's
  // comment, syncs and renames the file into place. False (error() set) on
  // any failure.
  bool Commit(const std::vector<std::uint8_t>& comment = {});

 private:
  ArchiveWriter(const ArchivePlace& place, std::unique_ptr<host::UnnamedFile> file);
  int fd() const { return file_->fd(); }
  bool Flush();
  bool Fail(const std::string& what, int error);
  // Moves the records made so far into the file that holds them.
  bool SpillCentral();
  // Appends the records kept in that file to the archive.
  bool CopySpilledCentral();

  const ArchivePlace& place_;
  // Unnamed until Commit where the file system allows: a killed run leaves
  // nothing; elsewhere under a work name (work_files.h).
  std::unique_ptr<host::UnnamedFile> file_;
  TempPathGuard guard_;
  host::FileIdentity identity_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t position_ = 0;  // logical end, buffered bytes included
  host::UniqueFd centralFd_;           // the records' file, -1 when there is none
  std::uint64_t centralSpilled_ = 0;   // bytes of records in it
  std::vector<std::uint8_t> central_;  // records not yet in it
  std::uint64_t centralEntries_ = 0;
  std::string error_;
};

}  // namespace zipio
