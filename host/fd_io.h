// Writing to and reading from file descriptors whatever interrupts them:
// writes go on until every byte is out, and EINTR is retried. Only
// async-signal-safe calls are made (write, pwrite, poll, read, pread,
// lseek, ftruncate, fsync), so a signal handler or a forked child may use
// these too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

// Writes all size bytes of data: a short write is continued, EINTR retried,
// and EAGAIN on a non-blocking descriptor waits until it takes more. False on
// any other error (errno tells which); written, when given, is then how many
// bytes did go out.
bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* written = nullptr);
inline bool WriteAll(int fd, std::string_view bytes) { return WriteAll(fd, bytes.data(), bytes.size()); }

// The same at a file offset, by pwrite(2): the descriptor's own offset stays.
bool WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset);

// One read(2), retried on EINTR: the bytes read, 0 at end of input, -1 on error.
std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size);

// The same at a file offset, by pread(2): the descriptor's own offset stays.
std::ptrdiff_t ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset);

// True when fd is open and may be written to.
bool IsOpenForWriting(int fd);

// Takes the last `bytes` before fd's offset off the end of the file it
// writes, so that what it ends with is what was written before them.
// Nothing happens when fd is no regular file (a pipe can't be cut back).
void CutFileBack(int fd, std::size_t bytes);

// Makes the file fd writes exactly length bytes long and puts its offset
// there; false with errno set.
bool CutFileTo(int fd, std::uint64_t length);

// Moves fd's offset on by bytes without writing them: they read as zeros,
// a hole where the file system makes them. False with errno set.
bool SkipAhead(int fd, std::uint64_t bytes);

// Waits until the file's data is on the disk; false with errno set.
bool SyncToDisk(int fd);

}  // namespace host
