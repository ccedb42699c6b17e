// Work-file names: made from the process ID, read back to test it.
#include "outside/zip/work_files.h"

#include <atomic>
#include <random>

#include "host/process_id.h"

namespace zipio {

namespace {

// Makes the work-file names and parses them back to the process ID they carry. Both makers write
// prefix, ID, dash and an alphanumeric tail, and WorkFileProcess accepts just that shape, so
// prefixes and layout must change together on both sides.
constexpr std::string_view kArchivePrefix = ".pkzip-";
constexpr std::string_view kExtractedPrefix = ".pkunzip-";

bool IsDigits(std::string_view text) {
  // An empty text also finds no offending character, hence the separate test.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool IsAlphanumeric(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return !text.empty();
}

}  // namespace

std::string ArchiveWorkName() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 generator{std::random_device{}()};
  // Both bounds are inclusive and sizeof counts the closing NUL: 62 characters give 63 - 2 = 61,
  // the last index.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = std::string(kArchivePrefix) + std::to_string(host::CurrentProcessId()) + "-";
  for (int i = 0; i < 6; ++i) name += kLetters[pick(generator)];
  return name;
}

std::string ExtractedWorkName() {
  // Atomic, so threads extracting at once draw different numbers.
  static std::atomic<unsigned long> counter{0};
  return std::string(kExtractedPrefix) + std::to_string(host::CurrentProcessId()) + "-" + std::to_string(counter++);
}

std::optional<long> WorkFileProcess(std::string_view name) {
  for (std::string_view prefix : {kArchivePrefix, kExtractedPrefix}) {
    if (!name.starts_with(prefix)) continue;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    // At most nine digits, so std::stol can't overflow even a 32-bit long. ".pkzip-123-Ab12Cd"
    // yields 123; a second dash in the tail yields nullopt.
    if (dash == std::string_view::npos || dash > 9 || !IsDigits(name.substr(0, dash)) ||
        !IsAlphanumeric(name.substr(dash + 1))) {
      return std::nullopt;
    }
    return std::stol(std::string(name.substr(0, dash)));
  }
  return std::nullopt;
}

bool IsLeftoverWorkFile(std::string_view name) {
  const std::optional<long> process = WorkFileProcess(name);
  // An ID of 0 passes the digit test, so it is ruled out before the process lookup.
  return process && *process > 0 && host::ProcessIsGone(*process);
}

}  // namespace zipio
