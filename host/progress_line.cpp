// Layout and drawing of the progress line.
#include "host/progress_line.h"

#include "host/byte_units.h"
#include "host/fd_io.h"
#include "host/terminal_query.h"
#include "host/thousands.h"

namespace host {

namespace {

constexpr std::size_t kDefaultWidth = 79;
constexpr std::size_t kNarrowest = 20;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

unsigned Percent(std::uint64_t done, std::uint64_t total) {
  // A total of 0 counts as finished, which also keeps the division below from ever dividing by
  // zero.
  if (total == 0 || done >= total) return 100;
  // Cut down, not rounded: 999 of 1000 gives 99. Multiplying as double keeps done * 100 from
  // overflowing 64 bits.
  return static_cast<unsigned>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

// The last bytes of a name, at most room of them, starting on a character
// (never inside a UTF-8 sequence). Bytes are no fewer than the columns
// they fill, so the line fits.
std::string Tail(const std::string& name, std::size_t room) {
  // room must not exceed name.size(), or the subtraction wraps; ByteProgressLine calls this only
  // for names longer than room.
  std::size_t start = name.size() - room;
  while (start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) ++start;
  return name.substr(start);
}

}  // namespace

std::string ByteProgressLine(const std::string& verb, std::uint64_t done, std::uint64_t total,
                             const std::string& name, std::size_t width) {
  std::string line = verb + " " + SizesOf(done, total) + "  " + std::to_string(Percent(done, total)) + "%";
  if (name.empty() || line.size() + 2 >= width) return line.substr(0, width);
  const std::size_t room = width - line.size() - 2;
  line += "  ";
  if (name.size() <= room) return line + name;
  // The dots need 3 columns, and below that room - 3 would wrap. With room 8, a 20-byte ASCII name
  // shows "..." and its last 5 bytes.
  if (room <= 3) return line + Tail(name, room);
  return line + "..." + Tail(name, room - 3);
}

std::string CountProgressLine(const std::string& verb, std::uint64_t done, std::uint64_t total, const char* one,
                              const char* many, std::size_t width) {
  const std::string line = verb + " " + WithThousands(static_cast<long long>(done)) + " of " +
                           Counted(total, one, many) + "  " + std::to_string(Percent(done, total)) + "%";
  return line.substr(0, width);
}

std::size_t ProgressWidth(int fd) {
  const std::optional<unsigned> columns = TerminalColumns(fd);
  // Fewer than 20 columns counts as unknown and gives 79; exactly 20 gives 19.
  if (columns && *columns >= kNarrowest) return *columns - 1u;
  return kDefaultWidth;
}

bool ProgressThrottle::Due(bool final) {
  const auto now = std::chrono::steady_clock::now();
  // A final call skips the interval but is due only once in a row.
  const bool due = !shown_ || (final ? !finalShown_ : now - last_ >= kRedrawInterval);
  if (!due) return false;
  last_ = now;
  shown_ = true;
  // A later line that is not final sets this back to false, so the next final one is due again.
  finalShown_ = final;
  return true;
}

TerminalProgressLine::TerminalProgressLine(int fd) : fd_(fd), terminal_(IsTerminal(fd)) {}

void TerminalProgressLine::Draw(const std::string& line) {
  // Erasing to the end of the line after the text removes what a longer earlier line left.
  WriteAll(fd_, "\r" + line + "\x1b[K");
  shown_ = true;
}

void TerminalProgressLine::Clear() {
  if (shown_) WriteAll(fd_, "\r\x1b[K");
  shown_ = false;
}

void TerminalProgressLine::End() {
  // After Clear nothing is shown, so no blank line is added.
  if (shown_) WriteAll(fd_, "\n");
  shown_ = false;
}

}  // namespace host
