// The table of built-in commands and the lookup of a command word in it.
#include "outside/doscmd/command_table.h"

#include <array>

#include "host/name_lookup.h"
#include "outside/doscmd/builtins.h"

namespace doscmd {

namespace {

// FindBuiltin needs a name and handler in every row: a size raised without a new row would leave
// an entry with an empty name and a null handler. DEL and ERASE must keep sharing RunErase, since
// SimpleEraseName recognises an erase line by that handler.
constexpr std::array<Builtin, 11> kBuiltins = {{
    {"CD", RunChangeDirectory, "CD [path]  shows or changes the current directory"},
    {"CHDIR", RunChangeDirectory, "CHDIR [path]  shows or changes the current directory"},
    {"CLS", RunCls, "CLS  clears the screen"},
    {"DEL", RunErase, "DEL name...  erases files (wildcards allowed)"},
    {"DIR", RunDir, "DIR [pattern] [/W]  lists a directory (/W: wide, names only)"},
    {"ECHO", RunEcho, "ECHO [ON | OFF | text]  shows text or sets command echo; ECHO. shows an empty line"},
    {"ERASE", RunErase, "ERASE name...  erases files (wildcards allowed)"},
    {"EXIT", RunExit, "EXIT [status]  leaves the interpreter"},
    {"PAUSE", RunPause, "PAUSE  waits for a key (a line of input)"},
    {"REM", RunRem, "REM [text]  a remark: does nothing"},
    {"TYPE", RunType, "TYPE name...  shows the contents of files"},
}};

bool SeparatesName(char c) { return c == '.' || c == '/' || c == '\\'; }

}  // namespace

std::optional<BuiltinMatch> FindBuiltin(std::string_view commandWord) {
  for (const Builtin& builtin : kBuiltins) {
    std::size_t length = builtin.name.size();
    if (commandWord.size() < length || !host::EqualIgnoringCase(commandWord.substr(0, length), builtin.name)) {
      continue;
    }
    // The length is compared first, so the index stays inside the word. "dir/w" matches DIR with
    // "/w" left over, while "direct" has "e" after the name and goes on to the next row.
    if (commandWord.size() == length || SeparatesName(commandWord[length])) {
      // The pointer stays valid because the table lives as long as the program.
      return BuiltinMatch{&builtin, std::string(commandWord.substr(length))};
    }
  }
  return std::nullopt;
}

}  // namespace doscmd
