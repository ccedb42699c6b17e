// Text between the programs' UTF-8 and the UTF-16 of the Windows wide calls
// (the W forms), for the Windows sides of the host and the toolkit and the
// Windows test helpers: one conversion for all of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Bytes that are not UTF-8 become U+FFFD, as the system makes them.
std::wstring WideText(std::string_view utf8);
// nullopt for UTF-16 that is not well formed (a lone surrogate): such a
// name is one the programs can't write down, so the DOS view never shows it.
std::optional<std::string> Utf8Text(std::wstring_view wide);
// The same for text that is only shown (a console line, a program's
// output): a lone surrogate becomes U+FFFD.
std::string ShownUtf8Text(std::wstring_view wide);

}  // namespace host
