// The built-in commands: one table of name, handler and help text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "outside/doscmd/line_parser.h"
#include "outside/doscmd/session.h"

namespace doscmd {

// What a built-in is given: the words after its name and the raw tail.
struct Invocation {
  std::vector<Word> arguments;  // "cd.." gives CD the argument ".."
  std::string tail;             // as typed after the name, redirections cut out ("echo." gives ".")
};

// A handler returns the command's status: 0 on success.
using BuiltinHandler = int (*)(const Invocation& invocation, Session& session);

struct Builtin {
  std::string_view name;
  BuiltinHandler run;
  std::string_view help;
};

struct BuiltinMatch {
  const Builtin* builtin;
  std::string remainder;  // what of the command word follows the name: "." of "echo.", "/w" of "dir/w"
};

// The built-in a command word names, case ignored: the word itself, or the
// name followed directly by ".", "/" or "\" as DOS reads "echo.", "cd.." and
// "dir/w". nullopt when the word names none.
std::optional<BuiltinMatch> FindBuiltin(std::string_view commandWord);

}  // namespace doscmd
