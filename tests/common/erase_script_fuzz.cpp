// Fuzzes the erase-script parser: it never fails on any input, and a script
// written again from what it read reads back the same, so every name it
// accepts is one the interpreter sees as exactly that name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/erase_script_lines.h"
#include "host/dos_quote.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<common::EraseScriptLines> script = common::ParseEraseScript(text);
  if (!script) return 0;
  std::string again = script->hasHeader ? "Echo off\r\nCLS\r\nEcho Trovex  \u2261  Subdirectory Shrinker\r\n"
                                          "Echo Cleanup in Process!\r\n"
                                        : "";
  for (const std::string& name : script->fileDosPaths) {
    std::optional<std::string> word = host::QuoteDosWord(name, host::QuoteContext::kBatchFile);
    if (!word) std::abort();
    again += "Erase " + *word + "\r\n";
  }
  std::optional<common::EraseScriptLines> reread = common::ParseEraseScript(again);
  if (!reread || reread->hasHeader != script->hasHeader || reread->fileDosPaths != script->fileDosPaths)
    std::abort();
  return 0;
}
