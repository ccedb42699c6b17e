// The exit statuses of trovexcl: 0 when the operation did its work, a value
// of its own for each way it did not. They start at 200, clear of the errno
// values of a fatal step (the run-time error report) and of the shells'
// 128 + signal.
#pragma once

namespace cmdline {

enum ExitStatus : int {
  kDone = 0,                // the work was done, or the usage text / nothing was asked
  kNotFound = 200,          // "Sub-Directory Not Found": blank, refused or missing name
  kNoSpace = 201,           // "Insufficient Disk Space": nothing packed or erased
  kNothingErased = 202,     // the archiver failed or the archive check failed: nothing erased
  kExtractionFailed = 203,  // the extractor ended with a failure status
  kRefused = 204,           // the parent is locked by another run, or a user's SUBDEL.BAT is in the way
  kNoScreen = 1,            // the terminal is smaller than 80 x 24
};

}  // namespace cmdline
