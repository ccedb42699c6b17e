// The Windows side of the program search: ";" between PATH entries (a ":"
// belongs to a drive letter), programs by their extension, and the bundled
// programs beside the running one, as the zip unpacks them.
#include "host/program_search.h"

#include "host/dos_search.h"
#include "host/environment.h"
#include "host/program_files.h"
#include "host/windows/native_path.h"

namespace host {

namespace {

// The entries of PATH: ";" between them, except inside double quotes,
// which an entry holding a ";" is written in.
std::vector<std::string> PathEntries(const std::string& path) {
  std::vector<std::string> entries(1);
  bool quoted = false;
  for (char c : path) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      entries.emplace_back();
    } else {
      entries.back() += c;
    }
  }
  return entries;
}

}  // namespace

bool UsableProgramFile(const std::string& path, ProgramKind kind) {
  std::optional<std::uint8_t> attributes = FileAttributes(path);
  if (!attributes || (*attributes & kDirectory) != 0) return false;
  if (kind == ProgramKind::kBatchFile) return HasExtension(path, ".BAT");
  return HasExtension(path, ".EXE") || HasExtension(path, ".COM");
}

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  if (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) return directory + std::string(name);
  return directory + "\\" + std::string(name);
}

// "C:\BIN", "\\server\share\bin" and "\BIN" (the current drive's) start
// from a root; "BIN", ".", and "C:BIN" (the current directory of C:) do not.
bool IsFullHostPath(std::string_view hostPath) {
  if (hostPath.size() >= 3 && hostPath[1] == ':' && (hostPath[2] == '\\' || hostPath[2] == '/')) return true;
  return !hostPath.empty() && (hostPath[0] == '\\' || hostPath[0] == '/');
}

std::vector<std::string> PathDirectories() {
  std::vector<std::string> directories;
  for (const std::string& entry : PathEntries(GetEnvironment("PATH").value_or(""))) {
    if (IsFullHostPath(entry)) directories.push_back(windows::FullPath(entry));
  }
  return directories;
}

std::string BundledProgramDirectory() { return ProgramDirectory(); }

std::string ProgramWordForInterpreter(std::string_view name) {
  const std::optional<FoundProgram> found = FindProgram(name);
  const std::string path =
      found ? found->hostPath : JoinHostPath(BundledProgramDirectory(), std::string(name) + ".EXE");
  // No Windows name holds a '"': the quotes always close.
  return "\"" + windows::FullPath(path) + "\"";
}

std::string BundledInterpreter() { return BundledProgramDirectory() + "\\doscmd.exe"; }

}  // namespace host
