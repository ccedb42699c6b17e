// The program search, on every host: absolute PATH directories, then the
// directory of the bundled programs, with the DOS order of program
// extensions in each.
#include "host/program_search.h"

#include "host/dos_path.h"
#include "host/name_lookup.h"
#include "host/name_parts.h"
#include "host/program_files.h"

namespace host {

bool HasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() && EqualIgnoringCase(name.substr(name.size() - extension.size()), extension);
}

namespace {

struct Candidate {
  std::string name;
  ProgramKind kind;
};

// The names to try in each directory, in order.
std::vector<Candidate> CandidatesFor(std::string_view base) {
  std::string name(base);
  if (HasExtension(base, ".BAT")) return {{name, ProgramKind::kBatchFile}};
  if (HasExtension(base, ".COM") || HasExtension(base, ".EXE")) {
    return {{name, ProgramKind::kExecutable}, {name.substr(0, name.size() - 4), ProgramKind::kExecutable}};
  }
  return {{name + ".COM", ProgramKind::kExecutable},
          {name + ".EXE", ProgramKind::kExecutable},
          {name + ".BAT", ProgramKind::kBatchFile},
          {name, ProgramKind::kExecutable}};
}

std::optional<FoundProgram> FindIn(const std::string& hostDirectory, const std::vector<Candidate>& candidates) {
  for (const Candidate& candidate : candidates) {
    std::optional<std::string> entry = FindEntryName(hostDirectory, candidate.name);
    if (!entry) continue;
    std::string path = JoinHostPath(hostDirectory, *entry);
    if (UsableProgramFile(path, candidate.kind)) return FoundProgram{path, candidate.kind};
  }
  return std::nullopt;
}

}  // namespace

std::optional<FoundProgram> FindProgram(std::string_view commandWord) {
  const SplitName split = SplitDirectory(commandWord);
  if (split.name.empty() || IsDotEntry(split.name)) return std::nullopt;
  const std::vector<Candidate> candidates = CandidatesFor(split.name);

  if (!split.directory.empty()) {
    std::optional<std::string> directory = ToHostPath(split.directory);
    return directory ? FindIn(*directory, candidates) : std::nullopt;
  }
  for (const std::string& directory : PathDirectories()) {
    if (std::optional<FoundProgram> found = FindIn(directory, candidates)) return found;
  }
  // A program directory the host can't tell is "." : never that.
  const std::string bundled = BundledProgramDirectory();
  return IsFullHostPath(bundled) ? FindIn(bundled, candidates) : std::nullopt;
}

bool IsRunnableFile(const std::string& hostPath) { return UsableProgramFile(hostPath, ProgramKind::kExecutable); }

}  // namespace host
