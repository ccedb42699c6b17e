// Environment variables, PATH, the program's directory and the search for
// outside programs.
#include "host/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "host/dos_path.h"
#include "host/name_lookup.h"
#include "host/name_parts.h"

namespace host {

namespace {

// "PKZIP.EXE" -> "PKZIP", "LIST.COM" -> "LIST"; nullopt for other names.
std::optional<std::string_view> WithoutProgramExtension(std::string_view name) {
  if (name.size() < 5) return std::nullopt;
  std::string_view extension = name.substr(name.size() - 4);
  if (!EqualIgnoringCase(extension, ".EXE") && !EqualIgnoringCase(extension, ".COM")) return std::nullopt;
  return name.substr(0, name.size() - 4);
}

// The host path of the entry `name` in hostDirectory when it is a program
// that can be run.
std::optional<std::string> ProgramIn(const std::string& hostDirectory, std::string_view name) {
  std::optional<std::string> entry = FindEntryName(hostDirectory, name);
  if (!entry) return std::nullopt;
  std::string path = hostDirectory + "/" + *entry;
  if (!IsRunnableFile(path)) return std::nullopt;
  return path;
}

// The program under its DOS name or without its program extension.
std::optional<std::string> ProgramInEitherForm(const std::string& hostDirectory, std::string_view name) {
  if (std::optional<std::string> found = ProgramIn(hostDirectory, name)) return found;
  if (std::optional<std::string_view> bare = WithoutProgramExtension(name)) return ProgramIn(hostDirectory, *bare);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> GetEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void PinLocalTimeZone() {
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
}

std::vector<std::string> PathDirectories() {
  std::vector<std::string> directories;
  std::string path = GetEnvironment("PATH").value_or("");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(":;", start);
    if (end == std::string::npos) end = path.size();
    if (end > start) directories.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return directories;
}

std::string ProgramDirectory() {
  std::string buffer(4096, '\0');
  while (true) {
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return ".";
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::string(SplitHostPath(buffer).directory);
}

bool IsRunnableFile(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(hostPath.c_str(), X_OK) == 0;
}

std::optional<std::string> FindOnPath(std::string_view name) {
  if (name.empty()) return std::nullopt;
  auto [directoryPart, base] = SplitLastComponent(name);
  if (base.empty()) return std::nullopt;
  if (!directoryPart.empty()) {
    // A path is looked up as given, and nowhere else.
    std::optional<std::string> hostDirectory = ToHostPath(directoryPart);
    return hostDirectory ? ProgramInEitherForm(*hostDirectory, base) : std::nullopt;
  }
  // Never the current directory: the interpreter runs no program from there,
  // so a tool found there would be reported and then not run.
  if (std::optional<std::string> found = ProgramInEitherForm(ProgramDirectory(), base)) return found;
  for (const std::string& directory : PathDirectories()) {
    if (std::optional<std::string> found = ProgramInEitherForm(directory, base)) return found;
  }
  return std::nullopt;
}

}  // namespace host
