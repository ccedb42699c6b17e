// The final directory, written where the shell function looks for it.
#include "interactive/last_directory.h"

#include <fstream>

#include "host/dos_path.h"
#include "host/environment.h"

namespace trovex {

bool SaveLastDirectory() {
  std::optional<std::string> file = host::GetEnvironment(kLastDirectoryVariable);
  if (!file || file->empty()) return true;
  std::ofstream out(*file, std::ios::binary | std::ios::trunc);
  out << host::CurrentHostDirectory();
  out.close();
  return static_cast<bool>(out);
}

}  // namespace trovex
