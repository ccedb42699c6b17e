// Entering and leaving the subdirectory of an operation.
#include "common/subdirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/dos_path.h"
#include "host/dos_quote.h"
#include "host/dos_search.h"
#include "host/directory_fd.h"
#include "host/name_lookup.h"
#include "host/runtime_error.h"
#include "host/unique_fd.h"
#include "textui/widgets/line_editor.h"

namespace common {

namespace {

// The directory the name leads to from `start` (the current directory) when
// no link is followed:
// "." and ".." taken by their names. A link is never a directory here, so a
// subdirectory reached through one (whose ".." leads elsewhere) differs.
std::string DirectoryWithoutLinks(const std::string& start, std::string_view name) {
  const std::filesystem::path path = std::filesystem::path(start) / host::ToHostPath(name).value_or("");
  std::filesystem::path normal = path.lexically_normal();
  // Without a trailing separator, as the host names its current directory.
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  return normal.string();
}

// True when every component of the current directory can be named in DOS
// form and quoted: a "\" above would make its DOS path name another
// directory, and a '"' or a control character can't go into a command line.
bool CurrentDirectoryAddressable() {
  if (!host::KnownCurrentDirectory()) return false;
  // Below the root (and the drive, where the host has drives).
  const std::filesystem::path path(host::CurrentHostDirectory());
  for (const auto& component : path.relative_path()) {
    const std::string name = component.string();
    if (!host::IsDosAddressable(name)) return false;
    for (const unsigned char c : name) {
      if (c == '"' || c < ' ' || c == 127) return false;
    }
  }
  return true;
}

// The one component the name stands for, with a trailing separator and a
// leading ".\" or "./" dropped; nullopt when more than one is left (or a
// drive): the archive lies in the subdirectory entered, named after it, so
// the name must be that subdirectory's own.
std::optional<std::string> SingleComponent(std::string_view name) {
  if (name.size() > 1 && host::IsDosSeparator(name.back())) name.remove_suffix(1);
  if (name.size() > 2 && name[0] == '.' && host::IsDosSeparator(name[1])) name.remove_prefix(2);
  if (name.find_first_of("\\/:") != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

// A name that stands for a root or a drive alone: "\\", "/", "C:", "C:\\".
bool IsRootOrDrive(std::string_view name) {
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  return name.find_first_not_of("\\/") == std::string_view::npos || name.find(':') != std::string_view::npos;
}

// Why the change into the subdirectory failed, from its errno.
std::string WhyNotEntered(int error) {
  if (error == ENOENT) return "no such subdirectory";
  if (error == ENOTDIR) return "not a directory";
  return std::strerror(error);
}

// Goes back to the directory the operation started in.
void ReturnTo(int startFd) {
  if (const int error = host::ChangeToHeldDirectory(startFd); error != 0) host::ExitWithRuntimeError(error);
}

// True when the directory entered is one of those a shrink must never
// work on: compared by device and inode, since another spelling, a link or
// a bind mount of any of them shows another path.
bool IsStartOrAbove(const std::vector<host::DirectoryIdentity>& startAndAbove) {
  const std::optional<host::DirectoryIdentity> entered = host::CurrentDirectoryIdentity();
  return !entered || std::find(startAndAbove.begin(), startAndAbove.end(), *entered) != startAndAbove.end();
}

}  // namespace

EnteredOrWhyNot TryEnterSubdirectory(std::string_view typed) {
  if (textui::TrimBlanks(typed).empty()) return {std::nullopt, "no name given"};
  if (!CurrentDirectoryAddressable()) return {std::nullopt, "the current directory has no DOS path"};
  const std::optional<std::string> single = SingleComponent(typed);
  if (!single) {
    return {std::nullopt, IsRootOrDrive(typed) ? "a root or a drive, not a subdirectory"
                                               : "a path, not the name of one subdirectory of the current directory"};
  }
  const std::string& name = *single;
  std::string archiveName = name + ".drs";
  if (archiveName.front() == '-') archiveName = ".\\" + archiveName;
  std::optional<std::string> archiveWord = host::QuoteDosWord(archiveName, host::QuoteContext::kCommandLine);
  if (!archiveWord) return {std::nullopt, "a name no command line can hold (a '\"' or a control character)"};

  const std::optional<std::vector<host::DirectoryIdentity>> startAndAbove = host::CurrentDirectoryAndAbove();
  const host::UniqueFd startFd = host::HoldWayBack(".");
  if (!startAndAbove || !startFd.valid()) return {std::nullopt, "the current directory can't be read"};
  const std::string expected = DirectoryWithoutLinks(host::CurrentHostDirectory(), name);
  if (const int error = host::ChangeDirectory(name); error != 0) return {std::nullopt, WhyNotEntered(error)};
  // Checked on the directory actually entered, so that every way back to
  // "." or above (links, "A\..", a full path, a bind mount) is caught.
  const char* refused = IsStartOrAbove(*startAndAbove)                  ? "the current directory or one above it"
                        : host::CurrentHostDirectory() != expected ? "a symbolic link, not a subdirectory"
                                                                   : nullptr;
  if (refused) {
    ReturnTo(startFd.get());
    return {std::nullopt, refused};
  }
  return {Subdirectory{name, host::CurrentDirectory(), *archiveWord}, ""};
}

std::optional<Subdirectory> EnterSubdirectory(std::string_view name) { return TryEnterSubdirectory(name).entered; }

void LeaveSubdirectory() {
  if (int error = host::ChangeDirectory(".."); error != 0) host::ExitWithRuntimeError(error);
}

std::string ArchiveFileName(const Subdirectory& subdirectory) { return subdirectory.name + ".DRS"; }

}  // namespace common
