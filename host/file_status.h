// What a file is, read from an open descriptor or from a directory held
// open without following a link at the name: the facts an archiver records
// and an extractor compares, the same fields on every host. Each host fills
// what it has: a POSIX host its mode and owner, Windows its DOS attributes
// and its three NTFS times.
#pragma once

#include <time.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/file_identity.h"

namespace host {

enum class FileKind { kRegular, kDirectory, kLink, kOther };

// A moment in seconds since 1970 and the nanoseconds past it.
struct FileMoment {
  std::int64_t seconds = 0;
  std::uint32_t nanos = 0;
  bool operator==(const FileMoment&) const = default;
};

struct FileStatus {
  FileKind kind = FileKind::kOther;
  FileIdentity identity;
  std::uint64_t size = 0;  // regular files; a link's own size
  FileMoment modified;
  // st_mode, type bits included; 0 on a host without Unix modes (Windows
  // gives a symbolic link the mode of one, the way archives record links).
  std::uint32_t unixMode = 0;
  bool hasOwner = false;  // uid and gid are the file's
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  // The file system's DOS attributes (host::DosAttribute bits: read-only,
  // hidden, system, archive) where it keeps them (Windows); 0 elsewhere.
  std::uint8_t dosAttributes = 0;
  // The access and creation times, where the file system keeps a creation
  // time (Windows).
  bool hasNtfsTimes = false;
  FileMoment accessed;
  FileMoment created;
  // What no archive keeps of it that its status shows (UnkeptKind bits: a
  // second name, the special mode bits).
  std::uint8_t unkept = 0;
  // The time of its status's last change (POSIX st_ctim, the NTFS change
  // time), its names, and the bytes its blocks take on the disk.
  FileMoment changed;
  std::uint64_t links = 1;
  std::uint64_t allocatedBytes = 0;
};

// A regular file its owner may not write: no owner write bit where the host
// has modes, the DOS read-only attribute where it keeps those (Windows).
inline bool IsReadOnlyFile(const FileStatus& status) {
  if (status.kind != FileKind::kRegular) return false;
  return status.unixMode != 0 ? (status.unixMode & 0200) == 0 : (status.dosAttributes & 0x01) != 0;
}

// The one number the erase's proof records of a file's kind and access: the
// POSIX mode (type bits included), else the DOS attributes with the kind.
inline std::uint32_t ModeOrAttributes(const FileStatus& status) {
  if (status.unixMode != 0) return status.unixMode;
  return status.dosAttributes | (static_cast<std::uint32_t>(status.kind) << 16);
}

inline timespec TimespecOf(const FileMoment& moment) {
  return timespec{static_cast<time_t>(moment.seconds), static_cast<long>(moment.nanos)};
}

// The status of what fd is open on; nullopt with errno set.
std::optional<FileStatus> StatusOf(int fd);
// The status of the entry name of the open directory directoryFd, a link
// itself when it is one; nullopt with errno set (ENOENT when there is none).
std::optional<FileStatus> StatusAt(int directoryFd, const std::string& name);
// The status of what hostPath names, links followed.
std::optional<FileStatus> StatusOfPath(const std::string& hostPath);
// The same of a link at its last component itself.
std::optional<FileStatus> LinkStatusOfPath(const std::string& hostPath);

// What tells that a file changed while it was read: its kind, size and
// modification time, read without its identity, which some systems take
// long to tell (Wine: the volume's serial number).
struct FileStamp {
  FileKind kind = FileKind::kOther;
  std::uint64_t size = 0;
  FileMoment modified;
  bool operator==(const FileStamp&) const = default;
};
std::optional<FileStamp> StampOf(int fd);

// An entry of a directory with its status, as StatusAt gives it.
struct DirectoryEntry {
  std::string name;
  FileStatus status;
  int error = 0;  // the errno when its status could not be read
};
// The entries of the open directory but "." and "..", sorted bytewise by
// name; false with errno set. On Windows read in one pass with their
// statuses (a second name of a file is then not told: AttributeKinds tells
// it once the file is open).
bool ReadDirectoryEntries(int directoryFd, std::vector<DirectoryEntry>& entries);

}  // namespace host
