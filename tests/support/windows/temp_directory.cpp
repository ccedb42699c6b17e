#include "tests/support/temp_directory.h"

#include <filesystem>
#include <random>
#include <stdexcept>

namespace testsupport {

// A random name, tried until one is new (the user's temporary directory is
// the user's own on Windows).
std::string MakeTempDirectory() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("trovex-test-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) {
      const std::u8string name = path.u8string();
      return std::string(name.begin(), name.end());
    }
  }
  throw std::runtime_error("no temporary directory can be made");
}

}  // namespace testsupport
