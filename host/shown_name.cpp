// Rendering of names for the terminal.
#include "host/shown_name.h"

namespace host {

std::string ShownName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  }
  return shown;
}

}  // namespace host
