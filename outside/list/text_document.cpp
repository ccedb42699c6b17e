// Loading a file and cutting it into display lines.
#include "outside/list/text_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textui/core/screen_buffer.h"

namespace list {

namespace {

// One raw line (without its line end) as display text.
std::u32string ExpandLine(std::u32string_view raw) {
  std::u32string shown;
  for (char32_t ch : raw) {
    if (ch == U'\t') {
      shown.append(kTabWidth - shown.size() % kTabWidth, U' ');
    } else if (ch < 0x20 || ch == 0x7F) {
      shown += U'\u00B7';  // a control character must not reach the terminal
    } else {
      shown += ch;
    }
  }
  return shown;
}

constexpr char kNotRegular[] = "not a regular file";

struct FileDescriptor {
  explicit FileDescriptor(int opened) : fd(opened) {}
  ~FileDescriptor() {
    if (fd >= 0) close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int fd;
};

}  // namespace

TextDocument SplitIntoLines(std::string_view utf8) {
  std::u32string text = textui::DecodeUtf8(utf8);
  TextDocument document;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(U'\n', start);
    size_t next = end == std::u32string::npos ? text.size() : end + 1;
    if (end == std::u32string::npos) end = text.size();
    size_t contentEnd = end;
    if (contentEnd > start && text[contentEnd - 1] == U'\r' && end < text.size()) --contentEnd;
    document.lines.push_back(ExpandLine(std::u32string_view(text).substr(start, contentEnd - start)));
    start = next;
  }
  return document;
}

LoadResult LoadTextDocument(const std::string& hostPath) {
  LoadResult result;
  // Non-blocking, so that opening a FIFO with no writer, or a device, does
  // not wait; for a regular file the flag changes nothing.
  FileDescriptor file(open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) {
    // ENXIO: a socket, or a device with nothing behind it.
    result.problem = errno == ENXIO ? kNotRegular : std::strerror(errno);
    return result;
  }
  struct stat info {};
  if (fstat(file.fd, &info) != 0) {
    result.problem = std::strerror(errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.problem = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : kNotRegular;
    return result;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(file.fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      result.problem = std::strerror(errno);
      return result;
    }
  }
  result.ok = true;
  result.document = SplitIntoLines(bytes);
  return result;
}

}  // namespace list
