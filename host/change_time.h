// Whether a file may have changed at or after a given moment, judged from
// the change time its file system recorded (st_ctim; on Windows the
// ChangeTime of the file's basic information).
#pragma once

#include <time.h>

namespace host {

// The step, in nanoseconds, of the clock the system stamps file times from:
// it is read at the last tick, so a stamp may lie up to one step before the
// change it records.
long long FileClockStep();

// True when a file whose recorded change time is `changed` may have been
// changed at or after `moment`. A recorded time can lie before the change:
// by up to clockStep nanoseconds (see FileClockStep), and further on file
// systems that keep coarse times. A time without nanoseconds may stand for
// any moment of the two seconds after it (whole seconds, FAT's two-second
// steps); one in whole hundredths of a second for any moment of the 10 ms
// after it (exFAT). Every doubt counts as changed.
bool MayHaveChangedSince(const timespec& changed, const timespec& moment, long long clockStep);

// Now, by the clock that stamps the change times of the file system holding
// directoryFd: a file server or a mount whose clock differs from the
// system's stamps every change by its own. Read from a new file made there
// (without a name on POSIX; on Windows a hidden one deleted when closed);
// where the file system makes none, from touching touchFd, a file of the
// caller's on it (-1: none; POSIX only); the system's clock where neither
// can be had.
timespec FileSystemNow(int directoryFd, int touchFd);

}  // namespace host
