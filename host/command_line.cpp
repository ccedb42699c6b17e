// The command line's words joined with blanks.
#include "host/command_line.h"

namespace host {

std::string CommandLineFrom(int argc, char** argv, int first) {
  std::string line;
  for (int i = first; i < argc; ++i) {
    if (i > first) line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace host
