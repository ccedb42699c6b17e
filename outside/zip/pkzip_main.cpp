// pkzip: the archiver. Makes, adds to, updates and lists ZIP archives.
#include <cstdio>
#include <new>
#include <string>

#include "host/dos_path.h"
#include "host/program_help.h"
#include "host/program_start.h"
#include "outside/zip/archive_builder.h"
#include "outside/zip/command_line.h"
#include "outside/zip/compress_task.h"
#include "outside/zip/exit_status.h"
#include "outside/zip/listing.h"
#include "outside/zip/worker_pool.h"
#include "pkzip_help.h"

namespace {

// Turns a pkzip command line into one call of ListArchive or BuildArchive, whose result becomes
// the exit status. Run refuses -v beside -a or -u, converts the archive name, and then either
// lists or fills BuildOptions. Level supplies the number for the compression letter: 's' gives 1,
// while 'n', which has no case, gets 6. A std::bad_alloc that leaves Run ends in main as a message
// and its own status.
int Level(char compression) {
  switch (compression) {
    case '0': return 0;
    case 's': return 1;
    case 'f': return 3;
    case 'x': return 9;
    default: return 6;
  }
}

int Run(int argc, char** argv) {
  zipio::CommandLine line = zipio::ParseCommandLine(argc, argv, "aurpviqeh", "0sfnx");
  if (auto status = zipio::EarlyExit(line, "pkzip", kHelpText)) return *status;
  bool list = zipio::HasOption(line, 'v');
  // This is the one place Run looks at -a: without -v the archive is built whether or not -a is
  // given.
  if (list && (zipio::HasOption(line, 'a') || zipio::HasOption(line, 'u'))) {
    return zipio::UsageError("pkzip", kHelpText, "-v can't be combined with -a or -u");
  }
  std::optional<std::string> archive = host::ToHostPath(line.words[0]);
  // Only the conversion is checked, not whether a file exists, since the archive may be yet to be
  // made.
  if (!archive) {
    std::fprintf(stderr, "pkzip: %s: invalid drive\n", line.words[0].c_str());
    return zipio::kExitBadArchive;
  }
  if (list) {
    // The archive name is counted in words, so a size of 1 means nothing follows it.
    if (line.words.size() > 1) return zipio::UsageError("pkzip", kHelpText, "-v takes only the archive name");
    return zipio::ListArchive(*archive, line.words[0], "pkzip");
  }

  zipio::BuildOptions options;
  options.archivePath = *archive;
  options.onlyNewer = zipio::HasOption(line, 'u');
  options.walk.recurse = zipio::HasOption(line, 'r');
  options.walk.keepPaths = zipio::HasOption(line, 'p');
  options.walk.hiddenDirectories = zipio::HasOption(line, 'i');
  // Skipping the archive name needs at least one word: "a.zip *.c *.h" leaves two patterns,
  // "a.zip" none, and then "*.*" stands in.
  options.walk.patterns.assign(line.words.begin() + 1, line.words.end());
  if (options.walk.patterns.empty()) options.walk.patterns.push_back("*.*");
  options.level = Level(line.compression);
  options.threads = zipio::WorkerThreadCount(zipio::kWholeFileLimit);  // a whole file's compressed copy
  options.quiet = zipio::HasOption(line, 'q');
  return zipio::BuildArchive(options);
}

}  // namespace

int main(int argc, char** argv) {
  host::StartProgram();  // before anything is opened
  if (auto status = host::AnswerHelpRequest(argc, argv, {"pkzip", kHelpText})) return *status;
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Everything made on the way is gone by now: no temporary file is left.
    std::fputs("pkzip: memory ran short; nothing was written, the archive (or its absence) is as it was\n", stderr);
    return zipio::kExitMemoryShort;
  }
}
