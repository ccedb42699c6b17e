// doscmd: the bundled command interpreter, the one COMSPEC names.
//   doscmd /C LINE   runs one line (given as one word or several, joined
//                    with blanks) and ends with its status;
//   doscmd           reads lines at a "C:\dir>" prompt until EXIT or the
//                    end of input.
// README.md in this folder tours the modules.
#include <new>
#include <string>
#include <string_view>

#include "host/command_line.h"
#include "host/dos_path.h"
#include "host/environment.h"
#include "host/fd_io.h"
#include "host/name_lookup.h"
#include "host/program_help.h"
#include "host/program_start.h"
#include "outside/doscmd/console.h"
#include "outside/doscmd/interpreter.h"
#include "outside/doscmd/session.h"
#include "doscmd_help.h"

namespace {

// DOS's error number for "Insufficient memory".
constexpr int kNoMemoryStatus = 8;

int RunPrompt() {
  doscmd::Session session;
  bool first = true;
  while (!session.exitRequested) {
    if (session.echoOn) {
      if (!first) doscmd::WriteLine("");
      doscmd::WriteText(host::CurrentDirectory() + ">");
      doscmd::FlushOutput();
    }
    first = false;
    std::optional<std::string> line = doscmd::ReadInputLine();
    if (!line) {
      if (session.echoOn) doscmd::WriteLine("");
      break;
    }
    doscmd::RunLine(*line, session);
  }
  doscmd::FlushOutput();
  return session.lastStatus;
}

int RunOneLine(int argc, char** argv) {
  doscmd::Session session;
  doscmd::RunLine(host::CommandLineFrom(argc, argv, 2), session);
  doscmd::FlushOutput();
  return session.lastStatus;
}

int Run(int argc, char** argv) {
  if (argc == 1) return RunPrompt();
  if (host::EqualIgnoringCase(argv[1], "/C")) return RunOneLine(argc, argv);
  doscmd::ReportError("Usage: doscmd [/C command line]");
  return 1;
}

// The message needs no memory of its own: written as it stands.
void ReportNoMemory() {
  static constexpr char kMessage[] = "Insufficient memory\r\n";
  host::WriteAll(2, kMessage, sizeof kMessage - 1);
}

}  // namespace

int main(int argc, char** argv) {
  host::StartProgram();  // before anything is opened
  if (auto status = host::AnswerHelpRequest(argc, argv, {"doscmd", kHelpText, true})) return *status;
  host::PinLocalTimeZone();  // the archivers and checks convert many file times
  // Running out of memory ends the run with a message and a status that
  // can't be taken for success, whatever it was doing (an erase script
  // stops where it stood).
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    ReportNoMemory();
    return kNoMemoryStatus;
  }
}
