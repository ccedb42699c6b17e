// The descriptor owner and the write-all loop on real pipes and files:
// every byte arrives through signals, short writes and a full non-blocking
// pipe, and a failed write says how far it got.
#include "host/fd_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/unique_fd.h"
#include "tests/support/temp_tree.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempTree;

// True while fd is an open descriptor.
bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return open("/dev/null", O_RDONLY | O_CLOEXEC); }

TEST(UniqueFd, ClosesWhatItOwnsAndNothingElse) {
  int gone;
  {
    host::UniqueFd owner(OpenNull());
    gone = owner.get();
    ASSERT_TRUE(IsOpen(gone));
  }
  EXPECT_FALSE(IsOpen(gone)) << "closed when the owner goes";

  host::UniqueFd owner(OpenNull());
  const int first = owner.get();
  const int second = OpenNull();
  owner.reset(second);
  EXPECT_FALSE(IsOpen(first)) << "reset closes the old one";
  EXPECT_EQ(owner.get(), second);

  const int released = owner.release();
  EXPECT_FALSE(owner.valid());
  EXPECT_TRUE(IsOpen(released)) << "release hands it on open";
  close(released);
}

TEST(UniqueFd, MovingHandsOnOneOwner) {
  host::UniqueFd source(OpenNull());
  const int moved = source.get();
  host::UniqueFd target(OpenNull());
  const int overwritten = target.get();

  target = std::move(source);
  EXPECT_FALSE(IsOpen(overwritten)) << "the target's own descriptor is closed";
  EXPECT_EQ(target.get(), moved);
  EXPECT_EQ(source.get(), -1);  // NOLINT(bugprone-use-after-move): the moved-from state is the point

  host::UniqueFd& alias = target;
  target = std::move(alias);
  EXPECT_TRUE(IsOpen(moved)) << "a move onto itself keeps it";

  host::UniqueFd constructed(std::move(target));
  EXPECT_EQ(constructed.get(), moved);
  EXPECT_FALSE(target.valid());  // NOLINT(bugprone-use-after-move)
}

// A pipe whose buffer holds one page, so a large write fills it at once.
struct SmallPipe {
  SmallPipe() {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    read.reset(ends[0]);
    write.reset(ends[1]);
    capacity = fcntl(write.get(), F_SETPIPE_SZ, 4096);
    EXPECT_GT(capacity, 0);
  }
  int Pending() const {
    int bytes = 0;
    ioctl(read.get(), FIONREAD, &bytes);
    return bytes;
  }
  std::string ReadAvailable() const {
    std::string got(static_cast<std::size_t>(Pending()), '\0');
    const ssize_t n = host::ReadSome(read.get(), got.data(), got.size());
    got.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return got;
  }
  host::UniqueFd read;
  host::UniqueFd write;
  int capacity = 0;
};

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

void Ignore(int) {}

TEST(WriteAll, EveryByteArrivesInOrderThroughSignals) {
  // No SA_RESTART: each signal makes the blocked write return early, with
  // what it took so far or with EINTR.
  struct sigaction action {}, saved {};
  action.sa_handler = Ignore;
  sigaction(SIGUSR1, &action, &saved);
  SmallPipe pipe;
  const std::string sent = Pattern(256 * 1024);
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread writer([&] {
    ok = host::WriteAll(pipe.write.get(), sent);
    done = true;
  });
  std::string received;
  int signals = 0;
  while (!done) {
    // A full pipe means the writer sits in write(2) with bytes left over.
    if (pipe.Pending() >= pipe.capacity) {
      pthread_kill(writer.native_handle(), SIGUSR1);
      ++signals;
    }
    received += pipe.ReadAvailable();
  }
  writer.join();
  received += pipe.ReadAvailable();
  sigaction(SIGUSR1, &saved, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_GT(signals, 0);
  EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size() << " bytes, or out of order";
}

TEST(WriteAll, AFullNonBlockingPipeIsWaitedFor) {
  SmallPipe pipe;
  fcntl(pipe.write.get(), F_SETFL, O_NONBLOCK);
  const std::string sent = Pattern(64 * 1024);
  std::string received;
  std::thread reader([&] {
    char buffer[1000];
    for (ssize_t n; (n = host::ReadSome(pipe.read.get(), buffer, sizeof buffer)) > 0;) received.append(buffer, n);
  });
  EXPECT_TRUE(host::WriteAll(pipe.write.get(), sent));
  pipe.write.reset();
  reader.join();
  EXPECT_TRUE(received == sent) << "received " << received.size() << " of " << sent.size() << " bytes";
}

// While it lives, files may grow to limit bytes and a write past it fails
// with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{limit, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, SIG_DFL);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST(WriteAll, AFailureTellsHowManyBytesWentOut) {
  TempTree tree;
  host::UniqueFd file(open((tree / "F").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  const std::string sent = Pattern(10000);
  std::size_t written = 0;
  {
    FileSizeLimit limit(4096);
    // The first write is cut short at the limit, the next one fails.
    EXPECT_FALSE(host::WriteAll(file.get(), sent.data(), sent.size(), &written));
    EXPECT_EQ(errno, EFBIG);
  }
  EXPECT_EQ(written, 4096u);
  EXPECT_EQ(ReadFile(tree / "F"), sent.substr(0, 4096));
}

TEST(WriteAllAt, WritesAtTheOffsetAndLeavesTheFileOffset) {
  TempTree tree;
  tree.WriteFile("F", "0123456789");
  host::UniqueFd file(open((tree / "F").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(host::WriteAll(file.get(), "ab"));
  EXPECT_TRUE(host::WriteAllAt(file.get(), "XYZ", 3, 5));
  EXPECT_EQ(lseek(file.get(), 0, SEEK_CUR), 2);
  EXPECT_EQ(ReadFile(tree / "F"), "ab234XYZ89");
  {
    FileSizeLimit limit(12);
    EXPECT_FALSE(host::WriteAllAt(file.get(), "PQRS", 4, 10)) << "two bytes fit under the limit, two don't";
  }
  EXPECT_EQ(ReadFile(tree / "F"), "ab234XYZ89PQ");
}

}  // namespace
