// A whole copy of an open file into another with what makes it stand for
// the original (its access), a file made private, a file held while other
// programs write it, and the lock that tells a live run's file from a dead
// one's.
#pragma once

#include "host/unique_fd.h"

namespace host {

// Copies the content of in (read from its start) to out: blocks shared
// where the file system shares them, else the bytes. A copy, never a link:
// a program that rewrites the original in place leaves the copy as it was.
// 0 or the errno.
int CopyContent(int in, int out);

// Gives out the access of in: its permission bits on a POSIX host, its
// read-only, hidden, system and archive attributes on Windows. 0 or the errno.
int CopyAccess(int in, int out);

// Makes an open file (or directory) readable and writable by its owner
// alone where the mode bits say it; 0 or the errno.
int MakeOwnerOnly(int fd);

// A second descriptor of the open file, to read it by, that lets other
// programs open it for reading and writing beside it (and rename or erase
// it), and that holds no right to write, rename or erase it itself: what
// the file is held by while another program writes it through its name,
// whatever that program shares. On POSIX a copy of the descriptor. Not
// valid() on failure, with errno set.
UniqueFd ShareForWriting(int fd);

// Takes a lock on the open file that only one holder at a time has and that
// ends with the last copy of the descriptor, without waiting; false when
// another holds it. The file's bytes stay open to readers and writers.
bool TryLockExclusive(int fd);

}  // namespace host
