// The exit statuses of trovexcl: 0 when the operation did its work, a value
// of its own for each way it did not. They start at 200, clear of the errno
// values of a fatal step (the run-time error report) and of the shells'
// 128 + signal.
#pragma once

#include <string>
#include <vector>

namespace cmdline {

enum ExitStatus : int {
  kDone = 0,                // the work was done
  kNotFound = 200,          // "Sub-Directory Not Found": blank, refused or missing name
  kNoSpace = 201,           // "Insufficient Disk Space": nothing packed or erased
  kNothingErased = 202,     // the archiver or the archive check failed, or NAME.DRS is no file: nothing erased
  kExtractionFailed = 203,  // the extractor ended with a failure status
  kRefused = 204,           // the parent is locked by another run, or a SUBDEL.BAT of the user's (or no file) is in the way
  kInterrupted = 205,       // SIGINT, SIGTERM or SIGHUP stopped the run (a shrink before any further erase)
  kNotAllErased = 206,      // the erase script ran, but files it named are left
  kOutOfMemory = 207,       // memory ran short: nothing erased
  kNoInterpreter = 208,     // the command interpreter (COMSPEC) can't be run: nothing done
  kUsage = 209,             // no switch, an unknown switch, or no DIRECTORY: the usage text, nothing done
  kExtraWords = 210,        // more than one word after the switch (a name with blanks not quoted): nothing done
  kToolMissing = 211,       // an outside program the operation starts can't be found: nothing done
  kCantWrite = 212,         // no right to write SUBDEL.BAT here or the archive there: nothing erased
};

// How a run ends: its status, and the lines standard output and standard
// error get once the screen is let go: they follow what the outside
// programs left on the terminal, where the toolkit can't know the cursor to
// be. The error lines are written without the "trovexcl: " each begins with.
struct Ending {
  ExitStatus status = kDone;
  std::vector<std::string> errorLines{};
  std::vector<std::string> outputLines{};
};

}  // namespace cmdline
