// The batch-file loop: each line is parsed with the call's parameters,
// echoed as prompt + line while echo is on (unless it begins with "@"), and
// run like a typed line.
#include "outside/doscmd/batch_runner.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "erase_format/erase_script_format.h"
#include "host/dos_path.h"
#include "outside/doscmd/console.h"
#include "outside/doscmd/erase_run.h"
#include "outside/doscmd/interpreter.h"
#include "outside/doscmd/proven_erase.h"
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

void NoteErases(const EraseLinesResult& result, Session& session) {
  session.lastStatus = result.lastStatus;
  if (!result.allErased) session.eraseIncomplete = true;
}

// The erase lines gathered so far, run together. Those of a handed erase
// script erase what its proof says, counted from its first erase line.
class PendingErases {
 public:
  PendingErases(Session& session, ProvenEraser* proven) : session_(session), proven_(proven) {}

  void Add(std::string name) {
    names_.push_back(std::move(name));
    if (names_.size() == kMaxPendingErases) Run();
  }

  void Run() {
    if (names_.empty()) return;
    NoteErases(proven_ ? proven_->Erase(names_, taken_) : RunEraseLines(names_), session_);
    taken_ += names_.size();
    names_.clear();
  }

 private:
  Session& session_;
  ProvenEraser* proven_;
  std::vector<std::string> names_;
  std::uint64_t taken_ = 0;  // erase lines run before these
};

bool IsHeaderLine(std::string_view line) {
  return std::find(erase_format::kHeaderLines.begin(), erase_format::kHeaderLines.end(), line) !=
         erase_format::kHeaderLines.end();
}

// Runs the lines of a batch file in order. Consecutive simple erase lines
// that are not echoed (an erase script's body) are gathered and run
// together, with the same messages and statuses as one by one. A handed
// erase script runs its header lines and its erase lines, and nothing else.
void RunBatchLines(std::string_view text, const BatchParameters& parameters, Session& session,
                   ProvenEraser* proven = nullptr) {
  PendingErases erases(session, proven);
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
        erases.Add(std::move(*name));
        continue;
      }
    }
    erases.Run();
    if (proven && !IsHeaderLine(line)) {
      ReportError("Not a line of the checked erase script: nothing more erased");
      session.eraseIncomplete = true;
      return;
    }
    if (echoed) WriteLine(host::CurrentDirectory() + ">" + parsed.expanded);
    RunParsedLine(parsed, session);
  }
  erases.Run();
  if (proven) NoteErases(proven->Finish(), session);
}

// The erase script handed over by the shrink: run only when it is the very
// script its proof was made from, each erase line by the proof.
int RunHandedEraseScript(Session& session, const BatchParameters& parameters) {
  const std::optional<HandedErase> handed = HandedEraseScript();
  std::string error = "The erase script was not handed over";
  std::unique_ptr<ProvenEraser> eraser = handed ? ProvenEraser::Open(*handed, error) : nullptr;
  std::optional<std::string> text;
  if (eraser) {
    text = CheckedScriptText(*handed, eraser->proof());
    if (!text) error = "The erase script is not the one checked";
  }
  if (!text) {
    ReportError(error + ": nothing erased");
    session.eraseIncomplete = true;
    return 1;
  }
  session.lastStatus = 0;
  RunBatchLines(*text, parameters, session, eraser.get());
  return session.lastStatus;
}

int RunBatchFile(const BatchCall& call, Session& session) {
  std::optional<OpenedRedirections> files = OpenRedirections(call.redirections);
  if (!files) return 1;
  StandardStreamsSwap swap(*files);
  if (call.handedEraseScript) return RunHandedEraseScript(session, call.parameters);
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
