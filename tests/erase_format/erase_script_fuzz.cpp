// Fuzzes the erase-script parser: it never fails on any input, and a script
// written again from what it read, with the generator's own header and erase
// lines, reads back the same, so every name it accepts is one the
// interpreter sees as exactly that name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "erase_format/erase_script_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<erase_format::EraseScriptLines> script = erase_format::ParseEraseScript(text);
  if (!script) return 0;
  std::string again = script->hasHeader ? erase_format::HeaderText() : "";
  for (const std::string& name : script->fileDosPaths) {
    std::optional<std::string> line = erase_format::EraseLine(name);
    if (!line) std::abort();
    again += *line;
    again += erase_format::kLineEnd;
  }
  std::optional<erase_format::EraseScriptLines> reread = erase_format::ParseEraseScript(again);
  if (!reread || reread->hasHeader != script->hasHeader || reread->fileDosPaths != script->fileDosPaths)
    std::abort();
  return 0;
}
