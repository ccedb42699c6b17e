// Redirection: opening the files that "<", ">" and ">>" name, and putting
// them in place of standard input and output while a built-in or a batch
// file runs (a started program gets them as its own instead).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/unique_fd.h"
#include "outside/doscmd/line_parser.h"

namespace doscmd {

// The files of a line's redirections, open. A later redirection of the same
// direction replaces an earlier one, which is then not opened at all.
struct OpenedRedirections {
  host::UniqueFd input;   // -1: standard input stays
  host::UniqueFd output;  // -1: standard output stays
};

// Opens the redirections' files: names are DOS paths found without regard to
// case, and "NUL" is the null device. On failure the message is reported and
// nullopt returned; nothing is then to be run.
std::optional<OpenedRedirections> OpenRedirections(const std::vector<Redirection>& redirections);

// While it lives, standard input and output of this process are the opened
// files (those given); the old ones come back when it goes.
class StandardStreamsSwap {
 public:
  explicit StandardStreamsSwap(const OpenedRedirections& files);
  ~StandardStreamsSwap();
  StandardStreamsSwap(const StandardStreamsSwap&) = delete;
  StandardStreamsSwap& operator=(const StandardStreamsSwap&) = delete;

 private:
  bool swappedInput_;
  bool swappedOutput_;
  host::UniqueFd savedInput_;
  host::UniqueFd savedOutput_;
};

}  // namespace doscmd
