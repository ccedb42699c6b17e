// The execution step: built-ins run in this process under swapped standard
// streams, batch files line by line in this process, programs as children
// with the redirected files as their standard streams.
#include "outside/doscmd/interpreter.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/child_process.h"
#include "host/program_search.h"
#include "outside/doscmd/batch_runner.h"
#include "outside/doscmd/proven_erase.h"
#include "outside/doscmd/command_table.h"
#include "outside/doscmd/console.h"
#include "outside/doscmd/redirection.h"

namespace doscmd {

namespace {

// Turns a parsed line into an exit status. Execute reports a refused line, then tries the
// built-ins before the program search, so a built-in wins over a program of the same name.
// Built-ins and executables open their redirections first, and a failed open gives status 1 with
// nothing run. A batch file's redirections travel unopened in its BatchCall.
int RunBuiltin(const BuiltinMatch& match, const ParsedLine& line, Session& session) {
  Invocation invocation;
  // The remainder goes in unquoted, ahead of the other words, so a remainder of "/?" reaches the
  // help test below just as a separate "/?" word does.
  if (!match.remainder.empty()) invocation.arguments.push_back({match.remainder, match.remainder, false});
  invocation.arguments.insert(invocation.arguments.end(), line.words.begin() + 1, line.words.end());
  invocation.tail = match.remainder + line.tail;

  std::optional<OpenedRedirections> files = OpenRedirections(line.redirections);
  if (!files) return 1;
  StandardStreamsSwap swap(*files);
  int status = 0;
  const std::vector<Word>& arguments = invocation.arguments;
  if (!arguments.empty() && !arguments[0].literal && arguments[0].text == "/?") {
    WriteLine(match.builtin->help);
  } else {
    status = match.builtin->run(invocation, session);
  }
  // The return value is computed before swap is destroyed, so this still acts on the redirected
  // output.
  return FinishBuiltinOutput(status);
}

int RunExecutable(const std::string& hostPath, const ParsedLine& line) {
  std::optional<OpenedRedirections> files = OpenRedirections(line.redirections);
  if (!files) return 1;
  std::vector<std::string> arguments;
  for (std::size_t i = 1; i < line.words.size(); ++i) arguments.push_back(line.words[i].text);
  FlushOutput();  // what the interpreter wrote comes before what the program writes
  host::ChildResult result = host::RunChild(hostPath, arguments, files->input.get(), files->output.get());
  if (!result.started) {
    ReportError("Cannot run " + line.words[0].text + ": " + std::strerror(result.error));
    return 1;
  }
  return result.status;
}

// A batch file runs at once; named from a batch line, it takes over once
// that line is done, as in DOS.
int StartBatch(BatchCall call, Session& session) {
  if (session.inBatch) {
    session.handOver = std::move(call);
    return 0;
  }
  return RunBatch(std::move(call), session);
}

// The program or batch file the command word names, found by the one search
// the tool check also uses.
int RunSearched(const ParsedLine& line, Session& session) {
  std::optional<host::FoundProgram> program = host::FindProgram(line.words[0].text);
  if (!program) {
    ReportError("Bad command or file name");
    return 1;
  }
  if (program->kind == host::ProgramKind::kExecutable) return RunExecutable(program->hostPath, line);
  return StartBatch(BatchCall{program->hostPath, line.words, line.redirections}, session);
}

int Execute(const ParsedLine& line, Session& session) {
  if (!line.error.empty()) {
    ReportError(line.error);
    return 1;
  }
  if (line.words.empty()) {
    if (!line.redirections.empty() && !OpenRedirections(line.redirections)) return 1;
    return session.lastStatus;
  }
  const std::string& command = line.words[0].text;
  if (std::optional<BuiltinMatch> match = FindBuiltin(command)) return RunBuiltin(*match, line, session);
  // The one batch file run from outside the search: the erase script the
  // shrink wrote, checked and handed over.
  if (NamesHandedEraseScript(command)) {
    BatchCall call{"", line.words, line.redirections};
    call.handedEraseScript = true;
    return StartBatch(std::move(call), session);
  }
  return RunSearched(line, session);
}

}  // namespace

int RunParsedLine(const ParsedLine& line, Session& session) {
  session.lastStatus = Execute(line, session);
  return session.lastStatus;
}

int RunLine(std::string_view line, Session& session) { return RunParsedLine(ParseLine(line, nullptr), session); }

}  // namespace doscmd
