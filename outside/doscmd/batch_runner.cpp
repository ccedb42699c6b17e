// The batch-file loop: each line is parsed with the call's parameters,
// echoed as prompt + line while echo is on (unless it begins with "@"), and
// run like a typed line.
#include "outside/doscmd/batch_runner.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/dos_path.h"
#include "outside/doscmd/console.h"
#include "outside/doscmd/erase_run.h"
#include "outside/doscmd/interpreter.h"
#include "outside/doscmd/redirection.h"

namespace doscmd {

namespace {

// The text of a batch file up to its end or its first end-of-file byte
// (Ctrl-Z), as DOS reads it; nullopt when it can't be read.
std::optional<std::string> ReadBatchText(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  std::size_t end = text.find('\x1A');
  if (end != std::string::npos) text.resize(end);
  return text;
}

bool IsBlankLine(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

// The names of consecutive simple erase lines not yet run, up to a bound.
constexpr std::size_t kMaxPendingErases = 4096;

void RunPendingErases(std::vector<std::string>& names, Session& session) {
  if (names.empty()) return;
  const EraseLinesResult result = RunEraseLines(names);
  session.lastStatus = result.lastStatus;
  if (!result.allErased) session.eraseIncomplete = true;
  names.clear();
}

// Runs the lines of a batch file in order. Consecutive simple erase lines
// that are not echoed (an erase script's body) are gathered and run
// together, with the same messages and statuses as one by one.
void RunBatchLines(std::string_view text, const BatchParameters& parameters, Session& session) {
  std::vector<std::string> erases;
  std::size_t start = 0;
  while (start < text.size() && !session.exitRequested && !session.handOver) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsBlankLine(line)) continue;
    ParsedLine parsed = ParseLine(line, &parameters);
    const bool echoed = session.echoOn && !parsed.silent;
    if (!echoed) {
      if (std::optional<std::string> name = SimpleEraseName(parsed)) {
        erases.push_back(std::move(*name));
        if (erases.size() == kMaxPendingErases) RunPendingErases(erases, session);
        continue;
      }
    }
    RunPendingErases(erases, session);
    if (echoed) WriteLine(host::CurrentDirectory() + ">" + parsed.expanded);
    RunParsedLine(parsed, session);
  }
  RunPendingErases(erases, session);
}

int RunBatchFile(const BatchCall& call, Session& session) {
  std::optional<OpenedRedirections> files = OpenRedirections(call.redirections);
  if (!files) return 1;
  StandardStreamsSwap swap(*files);
  std::optional<std::string> text = ReadBatchText(call.hostPath);
  if (!text) {
    ReportError("Batch file missing");
    return 1;
  }
  session.lastStatus = 0;
  RunBatchLines(*text, call.parameters, session);
  return session.lastStatus;
}

}  // namespace

int RunBatch(BatchCall call, Session& session) {
  bool echoBefore = session.echoOn;
  session.inBatch = true;
  session.eraseIncomplete = false;
  int status = RunBatchFile(call, session);
  while (session.handOver && !session.exitRequested) {
    BatchCall next = std::move(*session.handOver);
    session.handOver.reset();
    status = RunBatchFile(next, session);
  }
  session.handOver.reset();
  session.inBatch = false;
  session.echoOn = echoBefore;
  // An erase script that left files must not end as if it had done its work.
  return session.eraseIncomplete && status == 0 ? 1 : status;
}

}  // namespace doscmd
