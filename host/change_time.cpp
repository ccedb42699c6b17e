// Change times against a moment, erring on "changed".
#include "host/change_time.h"

#include <charconv>
#include <utility>

namespace host {

namespace {

constexpr long long kNanosecondsPerSecond = 1'000'000'000;
constexpr long long kHundredth = 10'000'000;
// Where the clock can't be asked: the coarsest tick the system may use.
constexpr long long kCoarsestTick = kHundredth;

// The longest a recorded time may lie before the change it records, on
// top of the clock's step.
long long CoarsenessOf(const timespec& recorded) {
  if (recorded.tv_nsec == 0) return 2 * kNanosecondsPerSecond;
  if (recorded.tv_nsec % kHundredth == 0) return kHundredth;
  return 0;
}

bool ParseDigits(std::string_view digits, long long& value) {
  if (digits.empty()) return false;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::optional<timespec> ParseMoment(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || text.size() - dot - 1 != 9) return std::nullopt;
  long long seconds = 0;
  long long nanoseconds = 0;
  // from_chars takes a leading '-'; a moment has none.
  if (text.front() == '-' || text[dot + 1] == '-') return std::nullopt;
  if (!ParseDigits(text.substr(0, dot), seconds) || !ParseDigits(text.substr(dot + 1), nanoseconds)) {
    return std::nullopt;
  }
  timespec moment{};
  moment.tv_sec = static_cast<time_t>(seconds);
  moment.tv_nsec = static_cast<long>(nanoseconds);
  return moment;
}

long long FileClockStep() {
  timespec step{};
  if (clock_getres(CLOCK_REALTIME_COARSE, &step) != 0) return kCoarsestTick;
  return static_cast<long long>(step.tv_sec) * kNanosecondsPerSecond + step.tv_nsec;
}

bool MayHaveChangedSince(const timespec& changed, const timespec& moment, long long clockStep) {
  // The latest moment the change may have happened, as seconds and nanoseconds.
  const long long nanoseconds = changed.tv_nsec + CoarsenessOf(changed) + clockStep;
  const long long latestSeconds = static_cast<long long>(changed.tv_sec) + nanoseconds / kNanosecondsPerSecond;
  const long long latestNanoseconds = nanoseconds % kNanosecondsPerSecond;
  return std::pair(latestSeconds, latestNanoseconds) >=
         std::pair(static_cast<long long>(moment.tv_sec), static_cast<long long>(moment.tv_nsec));
}

}  // namespace host
