// Opening redirection files and swapping them in for standard input and output.
#include "outside/doscmd/redirection.h"

#include <cerrno>
#include <cstring>

#include "host/dos_path.h"
#include "host/name_lookup.h"
#include "host/redirected_file.h"
#include "host/standard_descriptors.h"
#include "outside/doscmd/console.h"

namespace doscmd {

namespace {

// "NUL", or "NUL" with an extension, is DOS's null device in any directory.
bool NamesNullDevice(std::string_view name) {
  // A colon ends the directory part as well as either slash, so both "A:NUL" and "C:\TMP\NUL.TXT"
  // are cut down to what follows the last separator.
  std::size_t cut = name.find_last_of("\\/:");
  std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  // Without a dot, find gives npos and substr keeps the whole base; "NUL.TXT" is cut at 3 to
  // "NUL", while "NULL" stays whole and doesn't match.
  return host::EqualIgnoringCase(base.substr(0, base.find('.')), "NUL");
}

std::string DescribeFailure(const char* what, const std::string& name, int error) {
  return std::string(what) + " - " + name + ": " + std::strerror(error);
}

// Opens one redirection's file; reports and returns an invalid fd on failure.
host::UniqueFd OpenTarget(const Redirection& redirection) {
  bool input = redirection.kind == RedirectionKind::kInput;
  const char* failure = input ? "File not found" : "File creation error";
  std::optional<std::string> hostPath = NamesNullDevice(redirection.target)
                                            ? std::optional<std::string>(host::NullDevicePath())
                                            : host::ToHostPath(redirection.target);
  // Only the path translation can leave this empty, as the null device always has a path.
  if (!hostPath) {
    ReportError("Invalid drive - " + redirection.target);
    return host::UniqueFd();
  }
  host::UniqueFd fd = input ? host::OpenInputFile(*hostPath)
                            : host::OpenOutputFile(*hostPath, redirection.kind == RedirectionKind::kAppend);
  // errno must still be the one the open left, so no other call may come between the open and this
  // line.
  if (fd.get() < 0) ReportError(DescribeFailure(failure, redirection.target, errno));
  return fd;
}

}  // namespace

std::optional<OpenedRedirections> OpenRedirections(const std::vector<Redirection>& redirections) {
  const Redirection* input = nullptr;
  const Redirection* output = nullptr;
  // The pointers refer to elements of the caller's vector; each match overwrites the one before,
  // so the last of each direction stays.
  for (const Redirection& redirection : redirections) {
    (redirection.kind == RedirectionKind::kInput ? input : output) = &redirection;
  }
  OpenedRedirections files;
  // Input goes first: when it can't be opened, the output file is never touched.
  if (input != nullptr && (files.input = OpenTarget(*input)).get() < 0) return std::nullopt;
  if (output != nullptr && (files.output = OpenTarget(*output)).get() < 0) return std::nullopt;
  return files;
}

StandardStreamsSwap::StandardStreamsSwap(const OpenedRedirections& files)
    : swappedInput_(files.input.get() >= 0), swappedOutput_(files.output.get() >= 0) {
  // Text still buffered belongs to the old output and must leave before descriptor 1 changes.
  FlushOutput();
  if (swappedInput_) savedInput_ = host::SwapInStandardDescriptor(files.input.get(), 0);
  if (swappedOutput_) savedOutput_ = host::SwapInStandardDescriptor(files.output.get(), 1);
}

StandardStreamsSwap::~StandardStreamsSwap() {
  // What was written during the swap must reach the redirected file before the old output returns.
  FlushOutput();
  if (swappedInput_) host::PutBackStandardDescriptor(savedInput_, 0);
  if (swappedOutput_) host::PutBackStandardDescriptor(savedOutput_, 1);
}

}  // namespace doscmd
