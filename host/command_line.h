// The rest of a program's command line as one text, for an interpreter
// that takes its command after a switch ("doscmd /C dir *./w").
#pragma once

#include <string>

namespace host {

// The command line from argument word `first` on. On POSIX the words
// argv[first]... joined with blanks; on Windows, where a program gets one
// command line and splits it itself, the line's own text from that word
// on, exactly as the starting program wrote it, as cmd.exe takes the
// command after /C: the one change, cmd.exe's too, is that a command that
// begins with a quote loses that quote and the line's last one (a runner
// that quoted the whole command as one word).
std::string CommandLineFrom(int argc, char** argv, int first);

}  // namespace host
