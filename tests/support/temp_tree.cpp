/*
 * Makes a uniquely named directory under the system's temporary path and keeps its path, which the
 * members use to place fixtures and the destructor uses to delete the whole tree. A directory that
 * can't be made throws and a file that can't be written fails the test, while cleanup discards the
 * error codes it gets. The two free functions take full host paths and need no tree.
 */
#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testsupport {

TempTree::TempTree() {
  std::string pattern = (fs::temp_directory_path() / "trovex-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempTree::~TempTree() {
  std::error_code ignored;
  // Files a test made read-only, or directories without write bits, must still go.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The increment is what descends, so a directory of mode 000 gets its bits back just before it
    // is entered. Symlinks are skipped because the change would go through to their target,
    // perhaps outside the tree.
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

std::string TempTree::operator/(const std::string& relative) const { return path_ + "/" + relative; }

void TempTree::WriteFile(const std::string& relative, const std::string& content) const {
  fs::path file = fs::path(path_) / relative;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out) ADD_FAILURE() << "cannot write fixture file " << file;
}

void TempTree::MakeDirectory(const std::string& relative) const { fs::create_directories(fs::path(path_) / relative); }

std::string ReadFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool PathExists(const std::string& hostPath) {
  std::error_code ignored;
  // The link itself is looked at, not its target, so a dangling symlink counts as existing.
  return fs::exists(fs::symlink_status(hostPath, ignored));
}

}  // namespace testsupport
