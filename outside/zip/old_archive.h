// The archive already at the archive's name, opened so that nothing but a
// regular file is ever read or replaced: a link there (dangling or not) is
// refused, so is a FIFO, a device or a socket, and none of them is opened in
// a way that could wait.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/file_identity.h"
#include "host/unique_fd.h"
#include "outside/zip/archive_writer.h"
#include "zipread/archive_reader.h"

namespace zipio {

class OldArchive {
 public:
  OldArchive() = default;
  OldArchive(const OldArchive&) = delete;
  OldArchive& operator=(const OldArchive&) = delete;

  // Opens the archive at place. Empty on success (reader() is null when
  // there is no archive yet); else what is wrong, for the message.
  std::string Open(const ArchivePlace& place);

  // Empty when the archive is its entries, its directory and its end
  // record alone; else what of it an archive rewritten from its entries
  // would not hold (bytes before, between or after the entries, entries
  // whose data can't be found), for the message refusing the update.
  std::string UnkeptBytes() const;

  // Closes the archive, once everything kept of it is copied: its entries
  // and comment stay.
  void Close() {
    reader_.reset();
    fd_.reset();
  }

  // Something (an archive or not) stands at the archive's name.
  bool present() const { return present_; }
  zipread::ArchiveReader* reader() const { return reader_.get(); }
  // Its entries in archive order, all held: an update plans with every one.
  const std::vector<zipread::ArchiveEntry>& entries() const { return entries_; }
  // Its comment, which the new archive keeps.
  const std::vector<std::uint8_t>& comment() const { return comment_; }
  std::uint32_t mode() const { return mode_; }  // permission bits
  const host::FileIdentity& identity() const { return identity_; }

 private:
  bool present_ = false;
  std::string path_;  // for messages
  host::UniqueFd fd_;  // held open while the reader reads through it: declared before it, closed after it
  std::unique_ptr<zipread::ArchiveReader> reader_;
  std::vector<zipread::ArchiveEntry> entries_;
  std::vector<std::uint8_t> comment_;
  std::uint32_t mode_ = 0;
  host::FileIdentity identity_;
};

}  // namespace zipio
