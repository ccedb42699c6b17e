// The POSIX side of the program search: ":" or ";" between PATH entries,
// programs that may be executed, the installed layout of the bundled ones.
#include "host/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/dos_path.h"
#include "host/environment.h"
#include "host/program_files.h"

namespace host {

// A batch file is only read, by the interpreter; a program is executed.
bool UsableProgramFile(const std::string& path, ProgramKind kind) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return access(path.c_str(), kind == ProgramKind::kExecutable ? X_OK : R_OK) == 0;
}

std::vector<std::string> PathDirectories() {
  std::vector<std::string> directories;
  const std::string path = GetEnvironment("PATH").value_or("");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(":;", start);
    if (end == std::string::npos) end = path.size();
    std::optional<std::string> directory = ToHostPath(std::string_view(path).substr(start, end - start));
    if (directory && IsFullHostPath(*directory)) directories.push_back(std::move(*directory));
    start = end + 1;
  }
  return directories;
}

std::string ProgramWordForInterpreter(std::string_view name) { return std::string(name); }

std::string BundledInterpreter() { return BundledProgramDirectory() + "/doscmd"; }

std::string BundledProgramDirectory() {
  const std::string own = ProgramDirectory();
  if (!own.starts_with('/')) return own;
  const std::string installed = std::filesystem::path(own).parent_path() / "lib/trovex";
  return IsRunnableFile(installed + "/doscmd") ? installed : own;
}

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  return directory + "/" + std::string(name);
}

bool IsFullHostPath(std::string_view hostPath) { return hostPath.starts_with('/'); }

}  // namespace host
