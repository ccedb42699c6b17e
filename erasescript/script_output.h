// Buffered output of the erase script to a file descriptor. A write that
// fails stops all further output and leaves the target ending on a whole
// line, so a cut-off script never holds a line naming a shorter path.
#pragma once

#include <string>
#include <string_view>

namespace erasescript {

class ScriptOutput {
 public:
  explicit ScriptOutput(int fd);
  ~ScriptOutput();
  ScriptOutput(const ScriptOutput&) = delete;
  ScriptOutput& operator=(const ScriptOutput&) = delete;

  // Appends text followed by CR LF. Nothing happens after a failed write.
  void WriteLine(std::string_view text);
  // Writes out what is buffered. False when any write has failed.
  bool Flush();
  bool Failed() const { return failed_; }

 private:
  void CutBackPartialLine(std::size_t written);

  int fd_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace erasescript
