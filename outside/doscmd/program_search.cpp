// Program search over the current directory (batch files only), PATH and the
// interpreter's own directory, with the DOS order of program extensions.
#include "outside/doscmd/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "host/dos_path.h"
#include "host/environment.h"
#include "host/name_lookup.h"
#include "host/name_parts.h"

namespace doscmd {

namespace {

struct Candidate {
  std::string name;
  ProgramKind kind;
};

bool HasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() &&
         host::EqualIgnoringCase(name.substr(name.size() - extension.size()), extension);
}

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

bool Usable(const std::string& path, ProgramKind kind) {
  if (kind == ProgramKind::kExecutable) return host::IsRunnableFile(path);
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), R_OK) == 0;
}

enum class Admit { kEverything, kBatchFilesOnly };

std::optional<FoundProgram> FindIn(const std::string& hostDirectory, const std::vector<Candidate>& candidates,
                                   Admit admit = Admit::kEverything) {
  for (const Candidate& candidate : candidates) {
    if (admit == Admit::kBatchFilesOnly && candidate.kind != ProgramKind::kBatchFile) continue;
    std::optional<std::string> entry = host::FindEntryName(hostDirectory, candidate.name);
    if (!entry) continue;
    std::string path = hostDirectory + "/" + *entry;
    if (Usable(path, candidate.kind)) return FoundProgram{path, candidate.kind};
  }
  return std::nullopt;
}

}  // namespace

std::optional<FoundProgram> FindProgram(std::string_view commandWord) {
  const host::SplitName split = host::SplitDirectory(commandWord);
  if (split.name.empty() || split.name == "." || split.name == "..") return std::nullopt;
  std::vector<Candidate> candidates = CandidatesFor(split.name);

  if (!split.directory.empty()) {
    std::optional<std::string> directory = host::ToHostPath(split.directory);
    if (!directory) return std::nullopt;
    return FindIn(*directory, candidates);
  }
  // The current directory is the user's tree, or the directory that holds
  // it: a program lying there must never run in place of the one meant.
  // A batch file is only read by this interpreter, so it is found there as
  // DOS finds it (the erase script SUBDEL.BAT is).
  if (auto found = FindIn(".", candidates, Admit::kBatchFilesOnly)) return found;
  for (const std::string& directory : host::PathDirectories()) {
    if (auto found = FindIn(directory, candidates)) return found;
  }
  return FindIn(host::ProgramDirectory(), candidates);
}

}  // namespace doscmd
