// What the Windows suites of the host layer share: the current directory
// put back after each test, long paths made one level at a time, and the
// attributes a fixture file gets.
#pragma once

#include <windows.h>

#include <string>

#include "host/dos_path.h"

namespace hostwindows {

// Puts the host's current directory back when the test ends.
class CurrentDirectoryKept {
 public:
  CurrentDirectoryKept() : saved_(host::CurrentDirectory()) {}
  ~CurrentDirectoryKept() { host::ChangeDirectory(saved_); }

 private:
  std::string saved_;
};

std::wstring LongForm(const std::string& path);

// Makes `levels` directories named `name` one inside the other below top;
// the full path of the deepest.
std::string MakeDeepChain(const std::string& top, const std::string& name, int levels);

// A file of the given content at a full path of any length.
void WriteLongFile(const std::string& path, const std::string& content);

void SetAttributes(const std::string& path, DWORD attributes);

}  // namespace hostwindows
