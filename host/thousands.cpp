// A comma every three digits, counted from the right.
#include "host/thousands.h"

namespace host {

namespace {

std::string Grouped(unsigned long long magnitude) {
  const std::string digits = std::to_string(magnitude);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, it included, are a multiple of three: in
    // 1234567 at i = 1 and 4. Without i > 0, 123 would become ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

std::string WithThousands(long long number) {
  // Negated as unsigned, since the lowest long long has a magnitude that long long can't hold.
  const unsigned long long magnitude = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                                  : static_cast<unsigned long long>(number);
  return number < 0 ? "-" + Grouped(magnitude) : Grouped(magnitude);
}

std::string Counted(unsigned long long count, const char* one, const char* many) {
  return Grouped(count) + " " + (count == 1 ? one : many);
}

}  // namespace host
