// Simple erase lines run side by side. Lines may only run at the same time
// when no erase among them can change what another one finds:
//
// - Every name is first looked up, without erasing anything, the way ERASE
//   will look it up (links followed on the way, which only makes more lines
//   wait: ERASE itself finds nothing behind a link). An erase removes one
//   regular file or link; it never removes a directory and never creates
//   anything.
// - Erasing a regular file changes only what names of that one entry find
//   (the same directory and the same name, case ignored, since the lookup
//   ignores case). Two such lines share a key and never run together.
// - Erasing a link can change what every name leading through it finds, and
//   a lookup that failed on the way (a file where a directory should be)
//   may fail differently once something is gone: such a line runs alone,
//   and the lines after it are looked up again.
// - A name found missing stays missing, a directory stays (ERASE refuses it),
//   so those lines run beside anything.
//
// The failures are reported afterwards in line order, so the messages and
// statuses are those of the lines run one by one.
#include "outside/doscmd/erase_run.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <set>
#include <tuple>

#include "host/dos_path.h"
#include "host/name_lookup.h"
#include "host/name_parts.h"
#include "host/no_follow_path.h"
#include "outside/doscmd/builtins.h"
#include "outside/doscmd/command_table.h"
#include "outside/doscmd/console.h"
#include "outside/doscmd/dos_names.h"
#include "outside/doscmd/parallel_work.h"

namespace doscmd {

namespace {

// Lines looked up together, then erased together as far as they may be.
constexpr std::size_t kWindow = 4096;
// Erasing in one directory is serialised by the system on that directory, so
// each thread takes a stretch of lines of one directory at a time; a long
// one is cut into pieces, which still overlap their waits for the disk.
constexpr std::size_t kMaxStretch = 128;

// How a line may run beside the others of its window.
enum class Reach {
  kNone,   // erases nothing and finds the same whatever is erased before it
  kEntry,  // erases the one entry of its key
  kAlone,  // may change what other names find, or find something else later
};

// The entry a name finds: its directory's identity and its name in small letters.
using EntryKey = std::tuple<unsigned long long, unsigned long long, std::string>;

struct LookedUp {
  Reach reach = Reach::kNone;
  EntryKey key;
};

std::string SmallLetters(std::string_view name) {
  std::string small(name);
  for (char& c : small) c = host::LowerAscii(c);
  return small;
}

// What erasing dosPath would act on, found without changing anything.
LookedUp LookUp(const std::string& dosPath) {
  std::optional<std::string> hostPath = host::ToHostPath(dosPath);
  if (!hostPath) return {};  // an invalid drive
  const host::EntryLook look = host::LookAtEntry(*hostPath);
  switch (look.kind) {
    case host::EntryKind::kRegular:
      return {Reach::kEntry,
              {look.directory.device, look.directory.inode, SmallLetters(host::SplitHostPath(*hostPath).name)}};
    case host::EntryKind::kLink:
    case host::EntryKind::kUnreadable:
      return {Reach::kAlone, {}};
    case host::EntryKind::kMissing:
    case host::EntryKind::kOther:  // a directory or a device: never erased
      break;
  }
  return {};
}

// How many of the looked-up lines, from the first, may run together: up to
// the first that must run alone or that shares its entry with an earlier one.
std::size_t CompatiblePrefix(const std::vector<LookedUp>& lines) {
  std::set<EntryKey> entries;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].reach == Reach::kAlone) return i;
    if (lines[i].reach == Reach::kEntry && !entries.insert(lines[i].key).second) return i;
  }
  return lines.size();
}

// The lines [begin, end) of a window handed to one thread.
struct Stretch {
  std::size_t begin;
  std::size_t end;
};

// The first `count` lines cut into stretches of one directory each, at most
// kMaxStretch long; lines that erase nothing go with the stretch they are in.
std::vector<Stretch> StretchesByDirectory(const std::vector<LookedUp>& lines, std::size_t count) {
  std::vector<Stretch> stretches;
  std::optional<std::pair<unsigned long long, unsigned long long>> directory;
  for (std::size_t i = 0; i < count; ++i) {
    bool cut = stretches.empty() || i - stretches.back().begin == kMaxStretch;
    if (lines[i].reach == Reach::kEntry) {
      std::pair here{std::get<0>(lines[i].key), std::get<1>(lines[i].key)};
      cut = cut || (directory && *directory != here);
      directory = here;
    }
    if (cut) stretches.push_back({i, i});
    stretches.back().end = i + 1;
  }
  return stretches;
}

}  // namespace

std::optional<std::string> SimpleEraseName(const ParsedLine& line) {
  if (!line.error.empty() || !line.redirections.empty() || line.words.size() != 2) return std::nullopt;
  std::optional<BuiltinMatch> match = FindBuiltin(line.words[0].text);
  if (!match || match->builtin->run != RunErase || !match->remainder.empty()) return std::nullopt;
  const Word& name = line.words[1];
  if (!name.literal && (host::HasWildcard(name.text) || name.text.starts_with('/'))) return std::nullopt;
  return name.text;
}

EraseLinesResult RunEraseLines(const std::vector<std::string>& names) {
  EraseLinesResult result;
  for (std::size_t start = 0; start < names.size();) {
    std::vector<LookedUp> window(std::min(kWindow, names.size() - start));
    ForEachInParallel(window.size(), [&](std::size_t i) { window[i] = LookUp(names[start + i]); });
    // At least the first line runs: alone, when it must.
    const std::size_t together = std::max<std::size_t>(1, CompatiblePrefix(window));
    std::vector<int> errors(together, 0);
    const std::vector<Stretch> stretches = StretchesByDirectory(window, together);
    ForEachInParallel(stretches.size(), [&](std::size_t s) {
      host::FileEraser eraser;  // keeps the stretch's directory open
      for (std::size_t i = stretches[s].begin; i < stretches[s].end; ++i) errors[i] = eraser.Erase(names[start + i]);
    });
    for (std::size_t i = 0; i < together; ++i) {
      if (errors[i] != 0) {
        ReportError(DescribeFileError(errors[i], names[start + i]));
        result.allErased = false;
      }
      result.lastStatus = FinishBuiltinOutput(errors[i] != 0 ? 1 : 0);
    }
    start += together;
  }
  return result;
}

}  // namespace doscmd
