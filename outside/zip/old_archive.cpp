// Opening the old archive: its status first, without following a link,
// then open it without following a link and without blocking, then check
// the descriptor is the file looked at.
#include "outside/zip/old_archive.h"

#include <cerrno>
#include <cstring>

#include "host/directory_fd.h"
#include "host/entry_at.h"
#include "host/file_open.h"
#include "host/file_record.h"
#include "host/thousands.h"
#include "outside/zip/memory_short.h"

namespace zipio {

// Vets whatever stands at the archive's name, then loads its entries and comment for an update.
// Open answers with a string: empty means go on, with a reader or, when the name doesn't exist,
// without one and with present() still false; other text is the finished message. Fields fill up
// step by step, so a failed Open can leave some set, such as present_ for a directory at that
// name. UnkeptBytes asks the reader Open made, so it has to be called before Close drops it.
std::string OldArchive::Open(const ArchivePlace& place) {
  const std::string& path = place.path();
  path_ = path;
  const std::optional<host::FileRecord> named = host::RecordAt(place.directoryFd(), place.name());
  if (!named) {
    if (errno == ENOENT) return "";
    ThrowWhenMemoryShort(errno);
    return path + ": " + std::strerror(errno);
  }
  present_ = true;
  if (named->kind == host::FileKind::kLink) {
    return path + ": is a symbolic link; an archive is never read or written through one";
  }
  if (named->kind != host::FileKind::kRegular) return path + ": is not a regular file";
  fd_ = host::OpenFileAt(place.directoryFd(), place.name());
  if (!fd_.valid()) {
    ThrowWhenMemoryShort(errno);
    return path + ": " + std::strerror(errno);
  }
  const std::optional<host::FileRecord> opened = host::RecordOf(fd_.get());
  // A regular file swapped for another between the look and the open passes the kind check; only
  // the differing identity gives it away.
  if (!opened || opened->kind != host::FileKind::kRegular || opened->identity != named->identity) {
    return path + ": was replaced while being opened";
  }
  // A mode of 04755 is kept as 0755.
  mode_ = opened->unixMode & 0777;
  identity_ = opened->identity;
  std::string error;
  reader_ = zipread::ArchiveReader::Open(host::PathOfOpenFile(fd_.get(), path), error);
  if (!reader_) return path + ": " + error;
  // Entries recovered from local headers may not be all the archive held:
  // an update would drop the others.
  if (reader_->salvaged()) return path + ": " + reader_->warnings().back();
  if (!reader_->ReadArchiveComment(comment_, error)) return path + ": its comment: " + error;
  reader_->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    // An encrypted entry is still added to entries_ below, so the list counts only when Open
    // returned empty.
    if (entry.encryption != 0) error = entry.name + ": encrypted entries can't be kept";
    entries_.push_back(entry);
    return error.empty();
  });
  return error;
}

std::string OldArchive::UnkeptBytes() const {
  if (!reader_) return "";
  std::string what;
  if (reader_->unreadableEntries() > 0) {
    what = host::Counted(reader_->unreadableEntries(), "entry", "entries") + " whose data can't be found";
  }
  if (reader_->unaccountedBytes() > 0) {
    // With 2 lost entries and 512 stray bytes, what is already filled and " and " joins the
    // phrases; stray bytes alone start the text.
    if (!what.empty()) what += " and ";
    what += host::Counted(reader_->unaccountedBytes(), "byte", "bytes") +
            " outside its entries (a self-extractor before them, a gap, or data after the archive)";
  }
  if (what.empty()) return "";
  return path_ + ": holds " + what + ", which an updated archive would not keep";
}

}  // namespace zipio
