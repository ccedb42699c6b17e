// Console input and output of the interpreter.
#include "outside/doscmd/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/shown_name.h"

namespace doscmd {

void WriteText(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void WriteLine(std::string_view text) {
  WriteText(text);
  WriteText("\r\n");
}

bool FlushOutput() {
  // ferror also catches an earlier fwrite that failed, even when this fflush has nothing left to
  // write.
  bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
  int error = errno;
  // The error flag is sticky: left set, it would make later commands' flushes fail too. errno is
  // restored afterwards so that the caller can still read the cause.
  std::clearerr(stdout);
  errno = error;
  return ok;
}

int FinishBuiltinOutput(int status) {
  if (FlushOutput()) return status;
  // The message is built before ReportError runs, because its own flush may change errno.
  ReportError(std::string("Write error: ") + std::strerror(errno));
  return 1;
}

void ReportError(std::string_view message) {
  FlushOutput();  // keeps the message after what was written before it
  std::string line = host::ShownName(message);  // it may name a file
  line += "\r\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::optional<std::string> ReadInputLine() {
  std::string line;
  bool readAny = false;
  char c;
  while (true) {
    ssize_t n = read(0, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    readAny = true;
    if (c == '\n') break;
    line += c;
  }
  // An empty line has read at least its LF and comes back as an empty string, so nullopt stays
  // reserved for the end of input or a failed read.
  if (!readAny) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool AskYesNo(std::string_view question) {
  while (true) {
    WriteText(question);
    WriteText(" ");
    FlushOutput();
    std::optional<std::string> answer = ReadInputLine();
    if (!answer) {
      WriteLine("");
      return false;
    }
    std::size_t start = answer->find_first_not_of(" \t");
    // Only the first non-blank character counts, so " yes" is a yes; a blank answer becomes '\0',
    // matches neither letter and repeats the question.
    char first = start == std::string::npos ? '\0' : (*answer)[start];
    if (first == 'Y' || first == 'y') return true;
    if (first == 'N' || first == 'n') return false;
  }
}

}  // namespace doscmd
