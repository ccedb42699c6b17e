// The erase-script parser and the leftover test.
#include "common/erase_script_lines.h"

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <sstream>

#include "host/dos_quote.h"

namespace common {

namespace {

constexpr std::array<std::string_view, 4> kScriptHeader = {
    "Echo off", "CLS", "Echo Trovex  \u2261  Subdirectory Shrinker", "Echo Cleanup in Process!"};
constexpr std::string_view kEraseWord = "Erase ";

// The lines of a text; nullopt when its last line has no line end (a script
// cut short, for instance by a full disk). CR LF and LF both end a line.
std::optional<std::vector<std::string_view>> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The name an erase line's word stands for: quotes removed and "%%" made "%"
// inside them. nullopt unless quoting that name again gives the word back
// exactly, which is what makes the interpreter read it as this one name.
std::optional<std::string> UnquoteBatchWord(std::string_view word) {
  std::string name;
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
    std::string_view inner = word.substr(1, word.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
      name += inner[i];
      if (inner[i] == '%' && i + 1 < inner.size() && inner[i + 1] == '%') ++i;
    }
  } else {
    name = word;
  }
  if (name.empty() || host::QuoteDosWord(name, host::QuoteContext::kBatchFile) != word) return std::nullopt;
  return name;
}

// The header as the generator writes it, with its CR LF line ends.
std::string HeaderText() {
  std::string text;
  for (std::string_view line : kScriptHeader) text.append(line).append("\r\n");
  return text;
}

}  // namespace

std::optional<EraseScriptLines> ParseEraseScript(std::string_view text) {
  std::optional<std::vector<std::string_view>> lines = SplitLines(text);
  if (!lines) return std::nullopt;
  EraseScriptLines script;
  size_t first = 0;
  if (!lines->empty() && (*lines)[0] == kScriptHeader[0]) {
    if (lines->size() < kScriptHeader.size()) return std::nullopt;
    for (size_t i = 0; i < kScriptHeader.size(); ++i) {
      if ((*lines)[i] != kScriptHeader[i]) return std::nullopt;
    }
    script.hasHeader = true;
    first = kScriptHeader.size();
  }
  for (size_t i = first; i < lines->size(); ++i) {
    std::string_view line = (*lines)[i];
    if (!line.starts_with(kEraseWord)) return std::nullopt;
    std::optional<std::string> name = UnquoteBatchWord(line.substr(kEraseWord.size()));
    if (!name) return std::nullopt;
    script.fileDosPaths.push_back(std::move(*name));
  }
  return script;
}

std::optional<std::string> ReadRegularFile(const std::string& hostPath) {
  struct stat status {};
  if (lstat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) return std::nullopt;
  return content.str();
}

bool IsLeftoverEraseScript(const std::string& hostPath) {
  std::optional<std::string> text = ReadRegularFile(hostPath);
  if (!text) return false;
  const std::string header = HeaderText();
  return text->starts_with(header) || header.starts_with(*text);
}

}  // namespace common
