// Puts the test process back into the directory it was in, for tests that
// change the current directory.
#pragma once

#include <unistd.h>

#include <string>

#include "host/dos_path.h"

class CurrentDirectoryGuard {
 public:
  CurrentDirectoryGuard() : saved_(host::CurrentHostDirectory()) {}
  ~CurrentDirectoryGuard() { (void)!chdir(saved_.c_str()); }
  CurrentDirectoryGuard(const CurrentDirectoryGuard&) = delete;
  CurrentDirectoryGuard& operator=(const CurrentDirectoryGuard&) = delete;

 private:
  std::string saved_;
};
