// The small built-ins: REM, CLS, CD and CHDIR, TYPE, PAUSE and EXIT.

#include <cerrno>
#include <charconv>
#include <cstring>

#include "host/dos_path.h"
#include "host/dos_search.h"
#include "host/fd_io.h"
#include "host/redirected_file.h"
#include "host/terminal_query.h"
#include "host/unique_fd.h"
#include "outside/doscmd/builtins.h"
#include "outside/doscmd/console.h"
#include "outside/doscmd/dos_names.h"
#include "outside/doscmd/redirection.h"

namespace doscmd {

namespace {

// Refuses switches and surplus words: true when the command may go on.
bool AtMostOneName(const Invocation& invocation) {
  // One word at most: "cd a b" is refused with "Too many parameters - b", naming the first surplus
  // word as it was typed.
  if (invocation.arguments.size() > 1) {
    ReportError("Too many parameters - " + invocation.arguments[1].raw);
    return false;
  }
  return true;
}

// Writes one file's bytes up to its first Ctrl-Z; false with errno on failure.
bool CopyToOutput(int fd) {
  char buffer[65536];
  while (true) {
    // A negative count is a read failure whose errno the caller reports, and zero is the end of
    // the file.
    const std::ptrdiff_t n = host::ReadSome(fd, buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return true;
    std::string_view chunk(buffer, static_cast<std::size_t>(n));
    std::size_t end = chunk.find('\x1A');
    // Without a Ctrl-Z, end is npos and substr(0, npos) yields the whole chunk, so this one call
    // serves both cases. The Ctrl-Z itself is not written.
    WriteText(chunk.substr(0, end));
    if (end != std::string_view::npos) return true;
  }
}

int TypeOne(const Word& name) {
  std::optional<std::uint8_t> attributes = host::FileAttributes(name.text);
  if (!attributes || (*attributes & host::kDirectory)) {
    // A directory was found without an error, so EISDIR is supplied for it; otherwise errno from
    // the failed attribute lookup names the cause.
    ReportError(DescribeFileError(attributes ? EISDIR : errno, name.text));
    return 1;
  }
  host::UniqueFd fd = host::OpenInputFile(host::ToHostPath(name.text).value_or(""));
  if (fd.get() < 0 || !CopyToOutput(fd.get())) {
    ReportError("Read error - " + name.text + ": " + std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int RunRem(const Invocation&, Session&) { return 0; }

int RunCls(const Invocation&, Session&) {
  // Moves the cursor home and clears the screen. The terminal test keeps these escape bytes out of
  // a redirected output file.
  if (host::IsTerminal(1)) WriteText("\x1b[H\x1b[2J");
  return 0;
}

int RunChangeDirectory(const Invocation& invocation, Session&) {
  if (!AtMostOneName(invocation)) return 1;
  const std::string target = invocation.arguments.empty() ? "" : invocation.arguments[0].text;
  // With no name, or with just the drive C:, CD shows the current directory instead of changing
  // it.
  if (target.empty() || target == "C:" || target == "c:") {
    WriteLine(host::CurrentDirectory());
    return 0;
  }
  int error = host::ChangeDirectory(target);
  if (error == 0) return 0;
  ReportError(error == ENODEV ? "Invalid drive" : "Invalid directory");
  return 1;
}

int RunType(const Invocation& invocation, Session&) {
  if (invocation.arguments.empty()) {
    ReportError("Required parameter missing");
    return 1;
  }
  int status = 0;
  // TypeOne returns 0 or 1, so a file that fails does not stop the ones after it, yet leaves the
  // final status at 1.
  for (const Word& name : invocation.arguments) status |= TypeOne(name);
  return status;
}

int RunPause(const Invocation&, Session&) {
  WriteText("Press any key to continue . . . ");
  // The prompt has no line end and ReadInputLine reads the descriptor directly, so without this
  // flush the prompt could stay in the buffer during the wait.
  FlushOutput();
  ReadInputLine();
  WriteLine("");
  return 0;
}

int RunExit(const Invocation& invocation, Session& session) {
  if (!AtMostOneName(invocation)) return 1;
  // Set before the number is checked, so "exit abc" still ends the session, with status 1. Surplus
  // words return earlier and leave the session running.
  session.exitRequested = true;
  if (invocation.arguments.empty()) return session.lastStatus;
  const std::string& text = invocation.arguments[0].text;
  int status = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), status);
  // The whole word must be a number from 0 to 255: "12x" stops at the x, so end falls short of the
  // text's end, and "300" parses but is out of range.
  if (error != std::errc() || end != text.data() + text.size() || status < 0 || status > 255) {
    ReportError("Invalid parameter - " + text);
    return 1;
  }
  return status;
}

}  // namespace doscmd
