// Reading the keep-changed moment from the environment.
#include "outside/doscmd/keep_changed.h"

#include <ctime>
#include <limits>

#include "host/change_time.h"
#include "host/environment.h"
#include "outside/doscmd/console.h"

namespace doscmd {

namespace {

constexpr char kVariable[] = "TROVEX_KEEP_CHANGED_SINCE";

std::optional<timespec> ReadKeepChangedSince() {
  std::optional<std::string> value = host::GetEnvironment(kVariable);
  if (!value) return std::nullopt;
  if (std::optional<timespec> moment = host::ParseMoment(*value)) return moment;
  // A moment no file time comes before: nothing is erased on a guess.
  ReportError(std::string(kVariable) + " is not <seconds>.<nanoseconds>: every file is kept");
  timespec earliest{};
  earliest.tv_sec = std::numeric_limits<time_t>::min();
  return earliest;
}

}  // namespace

std::optional<timespec> KeepChangedSince() {
  static const std::optional<timespec> moment = ReadKeepChangedSince();
  return moment;
}

}  // namespace doscmd
