// UTF-8 to the UTF-16 of the Windows calls, for the Windows test helpers.
#pragma once

#include <string>

namespace testsupport {

std::wstring WideText(const std::string& utf8);

}  // namespace testsupport
