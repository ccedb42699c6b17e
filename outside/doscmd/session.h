// The state one interpreter run carries from line to line: the echo flag,
// the last status, a pending EXIT, whether an ERASE fell short, and a batch
// file that a batch line hands control to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "outside/doscmd/line_parser.h"

namespace doscmd {

// A batch file to run: where it lies, its parameters (%0 is the name it was
// called by) and the redirections of the line that called it.
struct BatchCall {
  std::string hostPath;  // empty for the erase script handed over by descriptor
  BatchParameters parameters;
  std::vector<Redirection> redirections;
  bool handedEraseScript = false;  // the erase script the shrink handed over (proven_erase.h)
};

struct Session {
  bool echoOn = true;
  int lastStatus = 0;
  bool exitRequested = false;
  bool inBatch = false;
  // Set when an ERASE did not erase everything it named (refused, missing,
  // kept as changed): the batch file then ends with a non-zero status, so
  // the caller of an erase script learns that files are left.
  bool eraseIncomplete = false;
  // Set when a batch line names another batch file: as in DOS, control goes
  // over to it for good once the current line is done.
  std::optional<BatchCall> handOver;
};

}  // namespace doscmd
