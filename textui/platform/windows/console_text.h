// Text between the toolkit's UTF-8 and the console's UTF-16.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace textui {

std::wstring WideText(std::string_view utf8);
std::string Utf8Text(std::wstring_view wide);

// Writes UTF-8 text on a console screen buffer at its cursor; false when
// the console took not all of it.
bool WriteConsoleText(HANDLE console, std::string_view utf8);

}  // namespace textui
