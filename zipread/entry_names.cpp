// Entry-name rules shared by every reader of an archive.
#include "zipread/entry_names.h"

#include <cctype>

namespace zipread {

std::optional<std::vector<std::string>> SplitEntryName(const std::string& name, std::string& reason) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
    reason = "absolute name";
    return std::nullopt;
  }
  if (name.find('\0') != std::string::npos) {
    reason = "name with a NUL byte";
    return std::nullopt;
  }
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    reason = "name with a drive letter";
    return std::nullopt;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part == "..") {
      reason = "name with a \"..\" component";
      return std::nullopt;
    }
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  if (parts.empty()) {
    reason = "empty name";
    return std::nullopt;
  }
  return parts;
}

std::string JoinParts(const std::vector<std::string>& parts, std::size_t count) {
  std::string joined;
  for (std::size_t i = 0; i < count; ++i) joined += (i ? "/" : "") + parts[i];
  return joined;
}

std::optional<std::string> RestoredName(const std::string& name, std::string& reason) {
  std::optional<std::vector<std::string>> parts = SplitEntryName(name, reason);
  if (!parts) return std::nullopt;
  return JoinParts(*parts, parts->size());
}

}  // namespace zipread
