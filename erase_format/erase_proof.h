// What the archive check proved of each erase line, handed to the
// interpreter that runs the erase script, so that the erase acts on exactly
// what was proved: the script's own bytes as the check read them, and for
// each line the very file (its identity, kind, permission bits or DOS
// attributes, size and times) and every directory on its way as the check
// saw them. The proof lives in a scratch file (host/scratch_file.h) that
// only this process and the interpreter it starts hold open; the two are
// builds of the same program, so the layout is this build's own.
#pragma once

#include <time.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/file_identity.h"

namespace erase_format {

// The environment variable that hands the erase script and its proof to the
// interpreter: "<script descriptor>:<proof descriptor>:<subdirectory descriptor>".
inline constexpr const char* kHandedEraseVariable = "TROVEX_ERASE";

enum class ProvenKind : std::uint8_t {
  kAbsent = 0,  // nothing was there at the check: the erase leaves the name alone
  kFile = 1,
  kLink = 2,
};

// One erase line's file as the check saw it once its bytes matched the archive.
struct ProvenFile {
  ProvenKind kind = ProvenKind::kAbsent;
  std::uint32_t mode = 0;  // host::FileStatus::mode: st_mode, type bits included, or the DOS attributes
  host::FileIdentity identity;
  std::uint64_t size = 0;
  std::uint64_t links = 0;
  timespec modified{};
  timespec changed{};
  std::uint32_t crc = 0;  // CRC-32 of a file's bytes (the entry's, which they matched)
};

// The erase script as the check read it.
struct ScriptSeen {
  host::FileIdentity identity;
  std::uint64_t size = 0;
  timespec modified{};
  timespec changed{};
  std::uint32_t crc = 0;    // CRC-32 of all its bytes
  std::uint64_t lines = 0;  // its erase lines
};

bool SameScript(const ScriptSeen& a, const ScriptSeen& b);
// The script as an open descriptor has it now (crc and lines not read).
std::optional<ScriptSeen> ScriptStatus(int fd);

struct ProofHeader {
  ScriptSeen script;
  timespec moment{};                // the file system's clock when the check began
  std::string subdirectoryDosPath;  // the lines' names begin with it and "\"
  host::FileIdentity subdirectory;
};

// The directories of the check's walk: by the directory each is in and its
// name there, its identity.
struct DirectoryKey {
  host::FileIdentity parent;
  std::string name;
  bool operator==(const DirectoryKey&) const = default;
};
struct DirectoryKeyHash {
  std::size_t operator()(const DirectoryKey& key) const;
};
using DirectoryMap = std::unordered_map<DirectoryKey, host::FileIdentity, DirectoryKeyHash>;

// Written by the check: a record a line, from any thread, then the header.
class ProofWriter {
 public:
  // fd: an empty file, kept by the caller; -1 records nothing (but the
  // directories, which are still compared).
  ProofWriter(int fd, std::uint64_t lines) : fd_(fd), lines_(lines) {}

  // Thread-safe. False when it could not be written.
  bool Record(std::uint64_t line, const ProvenFile& file) const;
  // A directory the check walked through, by the directory it is in and
  // its name there. Thread-safe. False when that name was seen before as
  // another directory: the tree changed under the check.
  bool NoteDirectory(const host::FileIdentity& parent, std::string_view name, const host::FileIdentity& identity);
  // Writes the header and the directories; false when it could not.
  bool Finish(const ProofHeader& header);

 private:
  int fd_;
  std::uint64_t lines_;
  std::mutex mutex_;
  DirectoryMap directories_;
};

// Read by the erase.
class ProofReader {
 public:
  // Reads the header and the directories of the proof at fd (kept by the
  // caller); false when it is no proof of this build.
  bool Open(int fd);
  const ProofHeader& header() const { return header_; }
  // True when the directory named name in parent is the one the check
  // walked through there.
  bool IsDirectoryChecked(const host::FileIdentity& parent, std::string_view name,
                          const host::FileIdentity& identity) const;
  // The record of an erase line; nullopt when it can't be read. Thread-safe.
  std::optional<ProvenFile> File(std::uint64_t line) const;

 private:
  int fd_ = -1;
  ProofHeader header_;
  DirectoryMap directories_;
};

}  // namespace erase_format
