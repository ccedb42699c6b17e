// The plain-line backend: for a program whose standard output is not a
// terminal. Text output and window text go to standard output as lines,
// nothing is drawn, and a key is one byte of standard input.
#pragma once

#include <memory>

#include "textui/backend.h"

namespace textui {

std::shared_ptr<Backend> MakePlainBackend();

}  // namespace textui
