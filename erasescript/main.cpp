// treewipe: writes to standard output the erase script for the tree below
// the current directory; two empty lines go to standard error.
#include <optional>
#include <string>

#include "erasescript/erase_script.h"
#include "erasescript/script_output.h"
#include "host/dos_path.h"
#include "host/fd_io.h"
#include "host/program_help.h"
#include "host/program_start.h"
#include "treewipe_help.h"

namespace {

constexpr int kStandardOutput = 1;
constexpr int kStandardError = 2;

// Words are runs of characters other than blanks and control characters;
// they are only counted.
bool HasWords(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    for (const char* c = argv[i]; *c != '\0'; ++c) {
      unsigned char code = static_cast<unsigned char>(*c);
      if (code > ' ' && code != 127) return true;
    }
  }
  return false;
}

// Standard error is not buffered: the two lines go out at once.
void WriteEmptyLinesToStandardError() { host::WriteAll(kStandardError, "\r\n\r\n"); }

}  // namespace

int main(int argc, char** argv) {
  host::StartProgram();  // before anything is opened
  // Exactly these two words are questions; any other words mean "no header".
  if (auto status = host::AnswerHelpRequest(argc, argv, {"treewipe", kHelpText})) return *status;
  // A closed pipe makes a write fail instead of ending the program by a
  // signal (StartProgram did the same for a file-size limit).
  host::IgnoreBrokenPipes();
  erasescript::ScriptOutput output(kStandardOutput);
  if (!host::IsOpenForWriting(kStandardError)) {
    output.WriteLine("Error opening StdErr");
    output.Flush();
    return 1;
  }
  const erasescript::ScriptSettings settings;
  WriteEmptyLinesToStandardError();
  // Without the current directory no full path can be formed, and a guessed
  // one could name another file: then no erase line is written.
  std::optional<std::string> currentDirectory = host::KnownCurrentDirectory();
  erasescript::EraseScript script(settings, currentDirectory.value_or(""), output);
  if (!HasWords(argc, argv)) script.WriteScriptHeader();
  if (!currentDirectory) {
    output.Flush();
    return 1;
  }
  script.WalkDirectory(settings.StartDirectory);
  // A script cut short by a failed write is no success.
  return output.Flush() ? 0 : 1;
}
