// Layout of the byte progress line.
#include "outside/zip/byte_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace zipio {

namespace {

constexpr std::size_t kDefaultWidth = 79;
constexpr std::size_t kNarrowest = 20;

struct Unit {
  const char* name;
  std::uint64_t bytes;
};

// The unit the total is shown in; done is shown in the same one.
Unit UnitFor(std::uint64_t total) {
  if (total >= (std::uint64_t{1} << 30)) return {"GB", std::uint64_t{1} << 30};
  if (total >= (std::uint64_t{1} << 20)) return {"MB", std::uint64_t{1} << 20};
  if (total >= (std::uint64_t{1} << 10)) return {"KB", std::uint64_t{1} << 10};
  return {"bytes", 1};
}

std::string InUnit(std::uint64_t bytes, const Unit& unit) {
  char text[32];
  if (unit.bytes == 1) {
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / static_cast<double>(unit.bytes));
  }
  return text;
}

// The last bytes of a name, at most room of them, starting on a character
// (never inside a UTF-8 sequence). Bytes are no fewer than the columns
// they fill, so the line fits.
std::string Tail(const std::string& name, std::size_t room) {
  std::size_t start = name.size() - room;
  while (start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) ++start;
  return name.substr(start);
}

unsigned Percent(std::uint64_t done, std::uint64_t total) {
  if (total == 0 || done >= total) return 100;
  return static_cast<unsigned>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
}

}  // namespace

std::string ByteProgressLine(const std::string& verb, std::uint64_t done, std::uint64_t total,
                             const std::string& name, std::size_t width) {
  const Unit unit = UnitFor(total);
  std::string line = verb + " " + InUnit(done, unit) + " of " + InUnit(total, unit) + " " + unit.name + "  " +
                     std::to_string(Percent(done, total)) + "%";
  if (name.empty() || line.size() + 2 >= width) return line.substr(0, width);
  const std::size_t room = width - line.size() - 2;
  line += "  ";
  if (name.size() <= room) return line + name;
  if (room <= 3) return line + Tail(name, room);
  return line + "..." + Tail(name, room - 3);
}

std::size_t ProgressWidth() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= kNarrowest) return size.ws_col - 1u;
  return kDefaultWidth;
}

}  // namespace zipio
