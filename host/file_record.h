// What an archiver records of a file, read from an open descriptor or from
// a directory held open without following a link at the name, and what an
// extractor compares: the same fields on every host. Each host fills what
// it has: a POSIX host its mode and owner, Windows its DOS attributes and
// its three NTFS times. (The erase's look at a file is entry_at's
// FileStatus.)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/entry_at.h"
#include "host/file_identity.h"

namespace host {

// A moment in seconds since 1970 and the nanoseconds past it.
struct FileMoment {
  std::int64_t seconds = 0;
  std::uint32_t nanos = 0;
  bool operator==(const FileMoment&) const = default;
};

struct FileRecord {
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
};

// The record of what fd is open on; nullopt with errno set.
std::optional<FileRecord> RecordOf(int fd);
// The record of the entry name of the open directory directoryFd, a link
// itself when it is one; nullopt with errno set (ENOENT when there is none).
std::optional<FileRecord> RecordAt(int directoryFd, const std::string& name);
// The record of what hostPath names, links followed.
std::optional<FileRecord> RecordOfPath(const std::string& hostPath);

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

// An entry of a directory with its record, as RecordAt gives it.
struct DirectoryRecord {
  std::string name;
  FileRecord record;
  int error = 0;  // the errno when its record could not be read
};
// The entries of the open directory but "." and "..", sorted bytewise by
// name; false with errno set. On Windows read in one pass with their
// records (a second name of a file is then not told: AttributeKinds tells
// it once the file is open).
bool ReadDirectoryRecords(int directoryFd, std::vector<DirectoryRecord>& entries);

}  // namespace host
