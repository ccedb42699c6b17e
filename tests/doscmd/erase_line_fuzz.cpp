// Differential fuzz target of the erase line: the check reads the erase
// script with erase_format's reader, the interpreter runs it with its own
// batch parser. Whatever line the reader takes as an erase line of a name,
// the interpreter, reading the same line in a batch file, must see the
// command ERASE with exactly that one name as its word, no redirection, and
// a name holding wildcards quoted, so that it is never expanded to other
// files. Else the check would prove one file and the erase remove another.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "erase_format/erase_script_format.h"
#include "outside/doscmd/line_parser.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (line.find('\n') != std::string_view::npos) return 0;
  const std::optional<erase_format::EraseScriptLines> script =
      erase_format::ParseEraseScript(std::string(line) + std::string(erase_format::kLineEnd));
  if (!script || script->fileDosPaths.size() != 1) return 0;
  const std::string& name = script->fileDosPaths[0];
  // The script runs as a batch file called by its own name.
  static const doscmd::BatchParameters kCalledAs = {{"SUBDEL", "SUBDEL", false}};
  std::string_view text = line;
  if (text.ends_with('\r')) text.remove_suffix(1);
  const doscmd::ParsedLine parsed = doscmd::ParseLine(text, &kCalledAs);
  Check(parsed.error.empty() && parsed.redirections.empty() && !parsed.silent);
  Check(parsed.words.size() == 2 && SameLetters(parsed.words[0].text, "Erase"));
  Check(parsed.words[1].text == name);
  Check(parsed.words[1].literal || name.find_first_of("*?") == std::string::npos);
  return 0;
}
