// Symbolic links for the Windows suites. Windows makes them for a user
// with the right to; Wine 8 only pretends to, but shows the links of the
// Unix file system beneath it, so under Wine the link is made there.
#pragma once

#include <string>

namespace testsupport {

// A symbolic link at linkPath naming target (a full path), removed again
// when the object goes: declare it after the TempTree it lies in. (The C++
// library's remove_all under Wine never ends on a link to a directory.)
class SymbolicLink {
 public:
  SymbolicLink(const std::string& target, const std::string& linkPath, bool toDirectory);
  ~SymbolicLink();
  SymbolicLink(const SymbolicLink&) = delete;
  SymbolicLink& operator=(const SymbolicLink&) = delete;

  // False when neither way made one.
  bool made() const { return made_; }

 private:
  std::string linkPath_;
  std::string unixLink_;  // where Wine made it; empty on Windows
  bool made_ = false;
};

}  // namespace testsupport
