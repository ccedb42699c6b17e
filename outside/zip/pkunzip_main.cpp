// pkunzip: the extractor. Extracts, tests and lists ZIP archives.
#include <cstdio>
#include <new>
#include <string>

#include "host/dos_path.h"
#include "host/file_record.h"
#include "host/program_help.h"
#include "host/program_start.h"
#include "outside/zip/command_line.h"
#include "outside/zip/exit_status.h"
#include "outside/zip/extractor.h"
#include "outside/zip/listing.h"
#include "outside/zip/worker_pool.h"
#include "zipread/entry_decoder.h"
#include "pkunzip_help.h"

namespace {

// Turns a pkunzip command line into one call of ListArchive or ExtractArchive, whose result
// becomes the exit status. Run takes the first word as the archive and sorts the others into name
// patterns and at most one target directory, told by its closing slash or backslash. main answers
// help requests before Run parses anything, and turns a std::bad_alloc that leaves Run into a
// message and its own status.
bool IsDirectoryWord(const std::string& word) { return word.back() == '/' || word.back() == '\\'; }

int Run(int argc, char** argv) {
  zipio::CommandLine line = zipio::ParseCommandLine(argc, argv, "dotvqh", "");
  if (auto status = zipio::EarlyExit(line, "pkunzip", kHelpText)) return *status;
  std::optional<std::string> archive = host::ToHostPath(line.words[0]);
  const std::optional<host::FileRecord> status = archive ? host::RecordOfPath(*archive) : std::nullopt;
  // A name that can't be converted, a missing file and a directory all end in this one message.
  if (!status || status->kind != host::FileKind::kRegular) {
    std::fprintf(stderr, "pkunzip: %s: archive not found\n", line.words[0].c_str());
    return zipio::kExitBadArchive;
  }
  // Listing returns before the other words are looked at, so patterns after the archive name have
  // no effect on it.
  if (zipio::HasOption(line, 'v')) return zipio::ListArchive(*archive, line.words[0], "pkunzip");

  zipio::ExtractOptions options;
  options.archivePath = *archive;
  options.shownName = line.words[0];
  for (std::size_t i = 1; i < line.words.size(); ++i) {
    const std::string& word = line.words[i];
    // Only the last word can be the target: "a.zip *.txt out/" gives one pattern and a target,
    // while in "a.zip out/ *.txt" both words become patterns.
    if (i + 1 == line.words.size() && IsDirectoryWord(word)) {
      std::optional<std::string> target = host::ToHostPath(word);
      if (!target) return zipio::UsageError("pkunzip", kHelpText, word + ": invalid drive");
      options.targetDirectory = *target;
    } else {
      options.patterns.push_back(word);
    }
  }
  // "a.zip out/" gets here with a target but no pattern.
  if (options.patterns.empty()) options.patterns.push_back("*.*");
  options.keepPaths = zipio::HasOption(line, 'd');
  options.overwrite = zipio::HasOption(line, 'o');
  options.testOnly = zipio::HasOption(line, 't');
  options.quiet = zipio::HasOption(line, 'q');
  options.threads = zipio::WorkerThreadCount(zipread::kInMemoryLimit);  // one entry decoded
  return zipio::ExtractArchive(options);
}

}  // namespace

int main(int argc, char** argv) {
  host::StartProgram();  // before anything is opened
  if (auto status = host::AnswerHelpRequest(argc, argv, {"pkunzip", kHelpText})) return *status;
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // The file being written was removed on the way: no file is left half made.
    std::fputs("pkunzip: memory ran short; the files extracted so far are whole, the rest were not written\n",
               stderr);
    return zipio::kExitMemoryShort;
  }
}
