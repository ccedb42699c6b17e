// Opening redirection files and swapping them in for standard input and output.
#include "outside/doscmd/redirection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/dos_path.h"
#include "host/name_lookup.h"
#include "host/name_parts.h"
#include "outside/doscmd/console.h"

namespace doscmd {

namespace {

// "NUL", or "NUL" with an extension, is DOS's null device in any directory.
bool NamesNullDevice(std::string_view name) {
  std::size_t cut = name.find_last_of("\\/:");
  std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  return host::EqualIgnoringCase(base.substr(0, base.find('.')), "NUL");
}

std::string DescribeFailure(const char* what, const std::string& name, int error) {
  return std::string(what) + " - " + name + ": " + std::strerror(error);
}

// True when others than the directory's owner may create and rename in it.
bool WritableByOthers(const struct stat& directory) { return (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Opens an output file, or creates it, never through a link at its last
// component. In a directory that others may write to, an existing regular
// file of another user is refused (EACCES) before a byte of it changes, as
// the kernel's protected_regular rule does: whoever runs this, root too,
// must not write into a file someone else planted there. Returns an invalid
// fd with errno set on failure.
host::UniqueFd OpenOutput(const std::string& hostPath, bool append) {
  const host::SplitName split = host::SplitHostPath(hostPath);
  host::UniqueFd directory(open(std::string(split.directory).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return directory;
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0);
  host::UniqueFd file(openat(directory.get(), std::string(split.name).c_str(), flags, 0666));
  if (file.get() < 0) return file;
  struct stat fileInfo, directoryInfo;
  if (fstat(file.get(), &fileInfo) != 0 || fstat(directory.get(), &directoryInfo) != 0) return host::UniqueFd();
  if (!S_ISREG(fileInfo.st_mode)) return file;  // a device or FIFO: nothing to truncate
  if (fileInfo.st_uid != geteuid() && WritableByOthers(directoryInfo)) {
    errno = EACCES;
    return host::UniqueFd();
  }
  // Truncated only now that the file passed, where O_TRUNC would have cut it at open.
  if (!append && ftruncate(file.get(), 0) != 0) return host::UniqueFd();
  return file;
}

// Opens one redirection's file; reports and returns an invalid fd on failure.
host::UniqueFd OpenTarget(const Redirection& redirection) {
  bool input = redirection.kind == RedirectionKind::kInput;
  const char* failure = input ? "File not found" : "File creation error";
  std::optional<std::string> hostPath =
      NamesNullDevice(redirection.target) ? std::optional<std::string>("/dev/null") : host::ToHostPath(redirection.target);
  if (!hostPath) {
    ReportError("Invalid drive - " + redirection.target);
    return host::UniqueFd();
  }
  host::UniqueFd fd = input ? host::UniqueFd(open(hostPath->c_str(), O_RDONLY | O_CLOEXEC))
                            : OpenOutput(*hostPath, redirection.kind == RedirectionKind::kAppend);
  if (fd.get() < 0) ReportError(DescribeFailure(failure, redirection.target, errno));
  return fd;
}

}  // namespace

std::optional<OpenedRedirections> OpenRedirections(const std::vector<Redirection>& redirections) {
  const Redirection* input = nullptr;
  const Redirection* output = nullptr;
  for (const Redirection& redirection : redirections) {
    (redirection.kind == RedirectionKind::kInput ? input : output) = &redirection;
  }
  OpenedRedirections files;
  if (input != nullptr && (files.input = OpenTarget(*input)).get() < 0) return std::nullopt;
  if (output != nullptr && (files.output = OpenTarget(*output)).get() < 0) return std::nullopt;
  return files;
}

namespace {

// Keeps a copy of standard stream `fd` (none when it was closed) and puts
// `file` in its place.
host::UniqueFd SwapIn(int file, int fd) {
  host::UniqueFd saved(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  dup2(file, fd);
  return saved;
}

// Puts the saved stream back, or closes it again when there was none.
void SwapBack(const host::UniqueFd& saved, int fd) {
  if (saved.get() >= 0) {
    dup2(saved.get(), fd);
  } else {
    close(fd);
  }
}

}  // namespace

StandardStreamsSwap::StandardStreamsSwap(const OpenedRedirections& files)
    : swappedInput_(files.input.get() >= 0), swappedOutput_(files.output.get() >= 0) {
  FlushOutput();
  if (swappedInput_) savedInput_ = SwapIn(files.input.get(), 0);
  if (swappedOutput_) savedOutput_ = SwapIn(files.output.get(), 1);
}

StandardStreamsSwap::~StandardStreamsSwap() {
  FlushOutput();
  if (swappedInput_) SwapBack(savedInput_, 0);
  if (swappedOutput_) SwapBack(savedOutput_, 1);
}

}  // namespace doscmd
