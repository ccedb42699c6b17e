// Looping writes and EINTR-proof reads.
#include "host/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace host {

namespace {

// The loop of both writes: writeSome(bytes, count, done) is one write(2) or
// pwrite(2) of the bytes from done on.
template <typename WriteSome>
bool WriteLoop(int fd, const char* bytes, std::size_t size, std::size_t* written, WriteSome writeSome) {
  // done counts the bytes already out and drives both the pointer and the remaining count. If the
  // first call takes 4 of 10 bytes, the next gets bytes + 4, a count of 6 and done 4.
  std::size_t done = 0;
  bool ok = true;
  while (done < size) {
    const ssize_t count = writeSome(bytes + done, size - done, done);
    if (count > 0) {
      done += static_cast<std::size_t>(count);
    } else if (count == 0) {
      errno = EIO;  // no progress and no error: give up instead of spinning
      ok = false;
      break;
    } else if (errno == EAGAIN) {
      pollfd ready{fd, POLLOUT, 0};
      // The result of poll is not needed: if it was interrupted or reports an error condition, the
      // next write tries again and sets the errno that decides.
      poll(&ready, 1, -1);
    } else if (errno != EINTR) {
      ok = false;
      break;
    }
  }
  // Set on success and failure alike, so a caller can tell how much of a failed write has to be
  // undone.
  if (written != nullptr) *written = done;
  return ok;
}

}  // namespace

bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* written) {
  return WriteLoop(fd, static_cast<const char*>(data), size, written,
                   [fd](const char* from, std::size_t count, std::size_t) { return write(fd, from, count); });
}

bool WriteAllAt(int fd, const void* data, std::size_t size, std::uint64_t offset) {
  return WriteLoop(fd, static_cast<const char*>(data), size, nullptr,
                   [fd, offset](const char* from, std::size_t count, std::size_t done) {
                     // pwrite doesn't move the descriptor's offset, so each round adds done
                     // itself: after 4 bytes written at offset 100, the next goes to 104.
                     return pwrite(fd, from, count, static_cast<off_t>(offset + done));
                   });
}

std::ptrdiff_t ReadSome(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = read(fd, buffer, size);
    // A short read is returned as it is; a caller that needs a full buffer must loop until 0.
    if (got >= 0 || errno != EINTR) return got;
  }
}

std::ptrdiff_t ReadAt(int fd, char* buffer, std::size_t size, std::uint64_t offset) {
  for (;;) {
    const ssize_t got = pread(fd, buffer, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

bool IsOpenForWriting(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  // The test for -1 must come first: all its bits are set, so a closed descriptor would otherwise
  // pass as writable.
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

void CutFileBack(int fd, std::size_t bytes) {
  const off_t end = lseek(fd, 0, SEEK_CUR);
  // On a pipe lseek gives -1, which fails this test, as does a count larger than the offset. With
  // the offset at 100 and 30 bytes, the file is cut to 70, while the offset stays at 100.
  if (end >= static_cast<off_t>(bytes)) (void)!ftruncate(fd, end - static_cast<off_t>(bytes));
}

bool CutFileTo(int fd, std::uint64_t length) {
  // ftruncate leaves the offset where it was, so the seek is needed for the next write to start at
  // the new end.
  return ftruncate(fd, static_cast<off_t>(length)) == 0 && lseek(fd, static_cast<off_t>(length), SEEK_SET) >= 0;
}

// Seeking past the end doesn't lengthen the file by itself; a later write or CutFileTo does.
bool SkipAhead(int fd, std::uint64_t bytes) { return lseek(fd, static_cast<off_t>(bytes), SEEK_CUR) >= 0; }

bool SyncToDisk(int fd) { return fsync(fd) == 0; }

}  // namespace host
