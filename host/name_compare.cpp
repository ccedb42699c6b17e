// Splitting DOS paths and comparing names without regard to case, on
// every host.
#include "host/name_lookup.h"

namespace host {

std::pair<std::string_view, std::string_view> SplitLastComponent(std::string_view dosPath) {
  std::size_t cut = 0;
  for (std::size_t i = 0; i < dosPath.size(); ++i) {
    if (IsDosSeparator(dosPath[i])) cut = i + 1;
  }
  if (cut == 0 && dosPath.size() >= 2 && dosPath[1] == ':') cut = 2;
  return {dosPath.substr(0, cut), dosPath.substr(cut)};
}

std::string LowerAsciiText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

}  // namespace host
