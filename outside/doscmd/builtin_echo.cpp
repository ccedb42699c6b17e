// ECHO: shows its text, sets command echo with ON or OFF, reports the echo
// state when given nothing, and shows an empty line as "ECHO.".
#include "host/name_lookup.h"
#include "outside/doscmd/builtins.h"
#include "outside/doscmd/console.h"

namespace doscmd {

int RunEcho(const Invocation& invocation, Session& session) {
  std::string_view tail = invocation.tail;
  if (!tail.empty() && tail.front() == '.') {  // "ECHO." and "ECHO.text": the text as it stands
    WriteLine(tail.substr(1));
    return 0;
  }
  std::size_t start = tail.find_first_not_of(" \t");
  std::string_view text = start == std::string_view::npos ? std::string_view() : tail.substr(start);
  std::size_t end = text.find_last_not_of(" \t");
  std::string_view word = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  if (word.empty()) {
    WriteLine(session.echoOn ? "ECHO is on" : "ECHO is off");
  } else if (host::EqualIgnoringCase(word, "ON")) {
    session.echoOn = true;
  } else if (host::EqualIgnoringCase(word, "OFF")) {
    session.echoOn = false;
  } else {
    WriteLine(text);
  }
  return 0;
}

}  // namespace doscmd
