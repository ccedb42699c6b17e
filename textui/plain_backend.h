// The plain-line backend: for a program whose standard output is not a
// terminal. Text output and window text go to standard output as lines,
// nothing is drawn, and a key is one byte of standard input. When that input
// is a terminal, the text of a window waiting for a key goes to standard
// error as well.
#pragma once

#include <memory>

#include "textui/backend.h"

namespace textui {

std::shared_ptr<Backend> MakePlainBackend();

}  // namespace textui
