// The check that makes erasing safe: a test extraction of the archive that
// proves every file an erase script names comes back byte for byte under its
// name, and that no entry the archive held before the run was dropped.
#pragma once

#include <time.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Why one file of the erase script (or one entry of the archive before the
// run) blocks the erase.
enum class CheckProblem {
  kNotInArchive,       // the archive holds no entry that comes back under its name
  kChangedSincePacked, // size, time or content on disk differ from the archived copy
  kOlderThanArchived,  // the file on disk is older than its archived copy
  kNameChangedKind,    // a file became a directory or link, or the reverse
  kDataDoesNotDecode,  // the entry's data does not decode to its CRC and size
  kNameRefused,        // the extractor refuses the entry's name, or two entries come back under one name
  kDroppedEntry,       // an entry of the archive before the run is missing or lost its content
  kKeptEntryChanged,   // an entry kept from the archive before the run does not read as it did there
  kOutsideOrBehindLink,// the file lies outside the subdirectory or behind a link
  kUnreadable,         // the file, the script or the archive can't be read
  kOutOfMemory,        // memory ran short during the check
  kInterrupted,        // the run was interrupted during the check
  kModeNotKept,        // the archive holds no permission bits for the file: it would not come back as it is
  kModeDiffers,        // the file's permission bits are not those the extractor will restore
  kAttributesDiffer,   // the file's DOS attributes are not those the extractor will restore
};

// A short text for the problem, as the failure message shows it.
std::string_view ProblemText(CheckProblem problem);

struct CheckFailure {
  // DOS path of the file, or the archive entry's name ("A and B" for two
  // entries that come back under one name), or the file that can't be read.
  std::string name;
  CheckProblem problem;
  // The problem told more exactly where the reader knows more: the method
  // of an entry not decoded ("bzip2 compression is not supported"), why the
  // archive can't be read ("one part of a split archive ..."); else empty.
  std::string detail;
};

// The failure's detail, else the text of its problem.
std::string FailureText(const CheckFailure& failure);

struct ArchiveCheck {
  bool passed = false;
  // The first few failures (at most kShownFailures), in script order.
  std::vector<CheckFailure> failures;
  // The moment the check began, by the clock of the subdirectory's file
  // system: a file changed after it was not the file checked, so the erase
  // keeps it.
  timespec moment{};
  // What a restore of the files checked writes, and what erasing them
  // frees: each name comes back as a file of its own, while a file's blocks
  // are freed only with the last of its names.
  std::uint64_t restoreBytes = 0;
  std::uint64_t freedBytes = 0;
  // What the archive does not keep of the files proven, which the erase
  // takes: "not kept in the archive: hard links (...) (2 files)"; empty
  // when it keeps all of them.
  std::string unkeptNotice;
  // The first failure as one line ("C:\W\G\A.TXT: changed since packed"),
  // for messages and tests; empty when the check passed.
  std::string reason;
};

inline constexpr std::size_t kShownFailures = 5;

struct CheckRequest {
  int scriptFd = -1;               // the erase script, read from its start
  int subdirectoryFd = -1;         // the subdirectory: every line's file is looked up below it, by exact names
  int proofFd = -1;                // an empty file the proof of the erase is written to; -1: none
  std::string archiveHostPath;     // the archive after the archiver ran
  std::string oldArchiveHostPath;  // the archive as it was before the run; empty for a new archive
  std::string subdirectoryDosPath; // full DOS path the archive's names are relative to
  // Set from a signal handler; the check stops soon after it becomes true
  // and fails with kInterrupted. May be null.
  const std::atomic<bool>* interrupted = nullptr;
  // How far the check is, for a progress line: the bytes of the archive's
  // entries done of all of theirs. Called on the caller's thread only: once
  // the archive is open, then a few times a second, and, once it was
  // called, always once more at the check's end (final), whatever the end.
  // May be empty: then nothing is counted.
  std::function<void(std::uint64_t done, std::uint64_t total, bool final)> progress{};
};

// Checks the erase script against the archive. Every erase line must name a
// file below the subdirectory, reached from it by exact names through real
// directories (no link on the way), whose entry comes back under that very
// name, decodes in full to the CRC and size of its header, and matches the
// file on disk: same kind (file or link), size, time within the 2-second
// precision of DOS times, the permission bits (on Windows the DOS
// attributes) the extractor restores, and content byte for byte (a link's
// target), unchanged while it was read. A file already gone needs nothing. With an old archive, every entry it held
// must still be in the new one with the same content, or replaced by a
// newer file. What each line proved goes into the proof (erase_proof.h).
ArchiveCheck CheckArchive(const CheckRequest& request);

}  // namespace common
