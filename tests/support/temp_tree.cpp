#include "tests/support/temp_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/temp_directory.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// A path from the UTF-8 the tests write names in (on Windows a narrow
// string would be taken in the system's code page).
fs::path Utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

}  // namespace

TempTree::TempTree() : path_(MakeTempDirectory()) {}

TempTree::~TempTree() {
  std::error_code ignored;
  // Files a test made read-only, or directories without write bits, must still go.
  for (auto it = fs::recursive_directory_iterator(Utf8Path(path_), fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(Utf8Path(path_), ignored);
}

std::string TempTree::operator/(const std::string& relative) const { return path_ + "/" + relative; }

void TempTree::WriteFile(const std::string& relative, const std::string& content) const {
  fs::path file = Utf8Path(path_) / Utf8Path(relative);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << content;
  if (!out) ADD_FAILURE() << "cannot write fixture file " << file;
}

void TempTree::MakeDirectory(const std::string& relative) const {
  fs::create_directories(Utf8Path(path_) / Utf8Path(relative));
}

std::string ReadFile(const std::string& hostPath) {
  std::ifstream in(Utf8Path(hostPath), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool PathExists(const std::string& hostPath) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(Utf8Path(hostPath), ignored));
}

}  // namespace testsupport
