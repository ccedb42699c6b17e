// Name helpers inside the host layer: separators, splitting, case, and the
// case-insensitive lookup of one name in one host directory, the rule every
// DOS-view lookup follows: an exact match wins, else the first
// case-insensitive match in byte order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace host {

inline bool IsDosSeparator(char c) { return c == '\\' || c == '/'; }

inline bool IsDotEntry(std::string_view name) { return name == "." || name == ".."; }

// A DOS path split before its last component: "SUB\*.*" gives "SUB\" and
// "*.*", "C:X" gives "C:" and "X", "X" gives "" and "X".
std::pair<std::string_view, std::string_view> SplitLastComponent(std::string_view dosPath);

// c with an ASCII capital turned into its small letter; other bytes as they are.
inline char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// text with every ASCII capital turned into its small letter: two names
// the DOS view takes for one have the same.
std::string LowerAsciiText(std::string_view text);

// True when a and b differ at most in the case of ASCII letters.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The entry of hostDirectory ("." for the current one) that the DOS name
// names, as the host spells it; nullopt when there is none.
std::optional<std::string> FindEntryName(const std::string& hostDirectory, std::string_view name);

}  // namespace host
