// DOS directory search: first and next entries of a directory matching a DOS
// name pattern under an attribute mask, with DOS attributes and sizes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// DOS attribute bits as the host maps them.
enum DosAttribute : std::uint8_t {
  kReadOnly = 0x01,     // the owner may not write it
  kHidden = 0x02,       // the name begins with "."
  kSystem = 0x04,       // never set on this host
  kVolumeLabel = 0x08,  // never set on this host
  kDirectory = 0x10,    // a real directory (a symbolic link never is)
  kArchive = 0x20,      // set on every regular file and link
  kAnyEntry = 0x3F,
};

struct DosEntry {
  std::string name;       // the host name, case kept
  std::uint8_t attributes = 0;
  long long size = 0;     // 0 for directories; a link's own size
  long long mtime = 0;    // seconds since the epoch
};

// True when name matches the DOS pattern, case ignored: "*.*" matches every
// name, "*." names without a ".", "?" one character, "*" any run, and a
// pattern "X.*" also matches "X" itself.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// True when the DOS view can address a host name: it holds no "\" (which DOS
// reads as a separator), no ":" (DOS names can't hold one, and "X:name"
// reads as a drive, which the extractor refuses) and is valid UTF-8 (the
// host's text). Other names are invisible: no search returns them, so
// nothing lists, packs or erases them, and they stay on disk untouched.
bool IsDosAddressable(std::string_view hostName);

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(std::string_view text);

// One directory search. Each object owns its own state, so several may be
// open at once (the walk keeps one per level). Entries come in directory
// order. "." and ".." are returned (as directories, not hidden) outside the
// root. DOS mask rules: ordinary entries always match; hidden, system and
// directory entries only when their bit is in the mask; the read-only and
// archive bits of the mask select nothing. Host names the view can't address
// (IsDosAddressable) and entries that are neither regular files, directories
// nor links are never returned.
// How much a search finds out about each entry. kKindOnly reports the name
// and the hidden and directory bits, and costs no file status call where the
// directory listing already tells the kind (read-only, size and mtime stay 0):
// a walk over a large tree needs no more.
enum class SearchDetail { kFull, kKindOnly };

class DosSearch {
 public:
  DosSearch();
  ~DosSearch();
  DosSearch(const DosSearch&) = delete;
  DosSearch& operator=(const DosSearch&) = delete;

  // Starts a search for a DOS path whose last component is a pattern
  // ("SUB\*.*", "*.", "GAMES.DRS"). True when a first entry was found;
  // otherwise Error() tells why (ENOENT when nothing matched). A pattern
  // without wildcards returns at most the one entry a lookup of that name
  // finds. The matching entries are all read here and the directory closed
  // again, so an open search holds no file descriptor.
  bool First(std::string_view dosPattern, std::uint8_t attributeMask,
             SearchDetail detail = SearchDetail::kFull);
  // The next matching entry; false at the end or on an error.
  bool Next();
  // Back to the first entry that First found, without reading the
  // directory again (a walk makes two passes over one reading). False when
  // First found nothing.
  bool Restart();
  const DosEntry& Entry() const;
  int Error() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The DOS attributes of one path, nullopt (with errno set) when it does not
// exist in the DOS view.
std::optional<std::uint8_t> FileAttributes(std::string_view dosPath);

// FileExists(name): true when the name is an entry that is neither a
// directory nor a volume label (hidden files included).
bool FileExists(std::string_view dosName);

}  // namespace host
