// Buffered, whole-line output of the erase script.
#include "erasescript/script_output.h"

#include "host/fd_io.h"

#include "erase_format/erase_script_format.h"

namespace erasescript {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

}  // namespace

ScriptOutput::ScriptOutput(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

ScriptOutput::~ScriptOutput() { Flush(); }

void ScriptOutput::WriteLine(std::string_view text) {
  if (failed_) return;
  if (buffer_.size() + text.size() + erase_format::kLineEnd.size() > kBufferSize && !Flush()) return;
  buffer_.append(text);
  buffer_.append(erase_format::kLineEnd);
}

bool ScriptOutput::Flush() {
  std::size_t written = 0;
  if (!failed_ && !host::WriteAll(fd_, buffer_.data(), buffer_.size(), &written)) {
    failed_ = true;
    CutBackPartialLine(written);
  }
  buffer_.clear();
  return !failed_;
}

// The buffer holds whole lines only; of its first `written` bytes, those
// after the last line end are taken off the target again when it is a file
// (a pipe can't be cut back).
void ScriptOutput::CutBackPartialLine(std::size_t written) {
  std::string_view sent(buffer_.data(), written);
  std::size_t lastEnd = sent.rfind('\n');
  std::size_t excess = lastEnd == std::string_view::npos ? written : written - (lastEnd + 1);
  if (excess > 0) host::CutFileBack(fd_, excess);
}

}  // namespace erasescript
