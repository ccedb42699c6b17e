// Loading a file and cutting it into display lines.
#include "outside/list/text_document.h"

#include <cerrno>
#include <cstring>

#include "host/fd_io.h"
#include "host/file_open.h"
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

// What a failed open or size tells of the file. ENXIO: a FIFO, a socket,
// or a device (with nothing behind it, when opening fails).
std::string ProblemOf(int error) { return error == ENXIO ? kNotRegular : std::strerror(error); }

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
  // Opening a FIFO with no writer, or a device, does not wait.
  host::UniqueFd file = host::OpenForReading(hostPath);
  if (!file.valid() || !host::RegularFileSize(file.get())) {
    result.problem = ProblemOf(errno);
    return result;
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    std::ptrdiff_t n = host::ReadSome(file.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      result.problem = std::strerror(errno);
      return result;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  result.ok = true;
  result.document = SplitIntoLines(bytes);
  return result;
}

}  // namespace list
