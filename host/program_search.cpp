// The program search: absolute PATH directories, then the directory of the
// bundled programs, with the DOS order of program extensions in each.
#include "host/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/dos_path.h"
#include "host/environment.h"
#include "host/name_lookup.h"
#include "host/name_parts.h"

namespace host {

namespace {

struct Candidate {
  std::string name;
  ProgramKind kind;
};

bool HasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() && EqualIgnoringCase(name.substr(name.size() - extension.size()), extension);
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

// A batch file is only read, by the interpreter; a program is executed.
bool Usable(const std::string& path, ProgramKind kind) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return access(path.c_str(), kind == ProgramKind::kExecutable ? X_OK : R_OK) == 0;
}

std::optional<FoundProgram> FindIn(const std::string& hostDirectory, const std::vector<Candidate>& candidates) {
  for (const Candidate& candidate : candidates) {
    std::optional<std::string> entry = FindEntryName(hostDirectory, candidate.name);
    if (!entry) continue;
    std::string path = hostDirectory + "/" + *entry;
    if (Usable(path, candidate.kind)) return FoundProgram{path, candidate.kind};
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> PathDirectories() {
  std::vector<std::string> directories;
  const std::string path = GetEnvironment("PATH").value_or("");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(":;", start);
    if (end == std::string::npos) end = path.size();
    std::optional<std::string> directory = ToHostPath(std::string_view(path).substr(start, end - start));
    if (directory && directory->starts_with('/')) directories.push_back(std::move(*directory));
    start = end + 1;
  }
  return directories;
}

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
  // Unreadable /proc/self/exe gives "." for the own directory: never that.
  const std::string bundled = BundledProgramDirectory();
  return bundled.starts_with('/') ? FindIn(bundled, candidates) : std::nullopt;
}

std::string BundledProgramDirectory() {
  const std::string own = ProgramDirectory();
  if (!own.starts_with('/')) return own;
  const std::string installed = std::filesystem::path(own).parent_path() / "lib/trovex";
  return IsRunnableFile(installed + "/doscmd") ? installed : own;
}

bool IsRunnableFile(const std::string& hostPath) { return Usable(hostPath, ProgramKind::kExecutable); }

}  // namespace host
