// Collects the files that an archiver command line names: DOS patterns,
// optionally recursing into subdirectories, in a fixed (sorted) order.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "host/file_identity.h"
#include "host/file_status.h"

namespace zipio {

enum class SourceKind { kFile, kDirectory, kLink };

struct SourceFile {
  std::string name;      // archive name, '/'-separated, directories end in '/'
  std::string hostPath;  // host path to open, relative to the current directory
  SourceKind kind = SourceKind::kFile;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // seconds
  long mtimeNanos = 0;
  std::uint32_t mode = 0;  // st_mode; 0 on a host without Unix modes
  bool hasOwner = false;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint8_t dosAttributes = 0;  // where the host keeps them (host::FileStatus)
  bool hasNtfsTimes = false;       // accessed and created are the file's
  host::FileMoment accessed;
  host::FileMoment created;
  // The bits the directories on its way let through, the walk's start
  // included (BitsPastDirectory of each, ANDed): who may reach it.
  std::uint16_t wayBits = 0777;
  // What the archive won't keep of it (UnkeptKind bits) as far as the walk
  // saw: a file's extended attributes are looked at when it is read.
  std::uint8_t unkept = 0;
};

struct WalkOptions {
  bool recurse = false;
  bool keepPaths = false;
  bool hiddenDirectories = false;  // recurse into directories whose name begins with a dot
  std::vector<std::string> patterns;                 // DOS patterns, maybe with a directory part
  std::vector<host::FileIdentity> excluded;          // files never added (the archive, its temporary)
};

struct WalkResult {
  // A deque: it grows without moving what it holds or keeping room for as
  // many again, and the plan points into it.
  std::deque<SourceFile> files;
  // Host paths left out because their names are invisible to the DOS view
  // ("\" in them, or not UTF-8): not stored, so an archive never holds a
  // name that would come back as another one.
  std::vector<std::string> skipped;
  // Host paths of directories not entered because another file system (or
  // another place of this one) is mounted there: their files live elsewhere.
  std::vector<std::string> mountRoots;
  // Host paths of links of a kind no archive keeps (on Windows a junction,
  // a mounted volume, any reparse point but a symbolic link): neither
  // entered nor stored.
  std::vector<std::string> unstorableLinks;
  // Host paths of the work files of pkzip and pkunzip (work_files.h), never
  // packed: those of runs that are gone were removed, those of live runs
  // left alone.
  std::vector<std::string> leftoversRemoved;
  std::vector<std::string> liveWorkFiles;
  std::string error;  // empty on success; else what could not be read
};

// Walks the current directory (or each pattern's directory). Directories are
// listed as entries of their own only when recursing with paths kept. A
// failed allocation on the walk comes back as std::bad_alloc.
WalkResult WalkTree(const WalkOptions& options);

}  // namespace zipio
