// A temporary directory for one test, removed with everything in it when the
// object goes; helpers to lay out fixture files in it.
#pragma once

#include <string>

namespace testsupport {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // Host path of the directory (absolute).
  const std::string& path() const { return path_; }
  // path() + "/" + relative.
  std::string operator/(const std::string& relative) const;

  // Writes a file (parent directories made as needed).
  void WriteFile(const std::string& relative, const std::string& content) const;
  void MakeDirectory(const std::string& relative) const;

 private:
  std::string path_;
};

// The whole content of a file; empty when it can't be read.
std::string ReadFile(const std::string& hostPath);
bool PathExists(const std::string& hostPath);

}  // namespace testsupport
