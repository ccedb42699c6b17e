// A new, empty directory of the test's own in the system's temporary
// directory; the host decides how it is made private.
#pragma once

#include <string>

namespace testsupport {

// Its absolute path; throws std::runtime_error when none can be made.
std::string MakeTempDirectory();

}  // namespace testsupport
