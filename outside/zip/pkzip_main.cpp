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

namespace {

constexpr const char* kUsage =
    "Usage: pkzip [options] ARCHIVE [FILES...]\n"
    "  -a    add the files (the archive is made when absent); entries of the same name are replaced\n"
    "  -u    update: add new files and files newer than their copy (or as old, with\n"
    "        other permission bits); keep the rest\n"
    "  -r    recurse into subdirectories (not those whose name begins with \".\", nor mount points)\n"
    "  -i    with -r, recurse into directories whose name begins with \".\" too\n"
    "  -p    store paths relative to the current directory (else names only)\n"
    "  -v    list the archive\n"
    "  -q    quiet: nothing on standard output (no line per entry, no progress, no summary);\n"
    "        warnings and errors still go to standard error\n"
    "  -e0   store without compression  -es fastest  -ef fast  -en normal (default)  -ex most\n"
    "        (the level is recorded in each deflated entry)\n"
    "  -h    show this text\n"
    "Options may be written in either case. FILES are DOS patterns (default *.*, every file);\n"
    "a pattern may begin with a directory (SUB\\*.TXT, C:\\W\\*.TXT) or the drive (C:*.TXT, the\n"
    "current directory), as DIR reads them. The archive never holds itself.\n"
    "Each entry keeps the file's bytes, mode, owner and group, and its time to 100 ns (from\n"
    "1601 on); not kept are extended attributes, access control lists, hard links (each name\n"
    "is stored as a copy of its own) and the set-user-ID, set-group-ID and sticky bits:\n"
    "a run that meets any of them says so in one notice line.\n"
    "The archive name is looked up without regard to case; a new one gets the name as typed.\n"
    "Work runs on every processor; TROVEX_ZIP_THREADS=N sets the number of threads.\n"
    "Exit status:\n"
    "  0  done\n"
    "  1  done, but some files were left out (two files of the same name, a name that is\n"
    "     no DOS name: \"\\\" in it, or not UTF-8); each is named\n"
    "  2  unknown option or missing argument\n"
    "  3  the archive could not be read\n"
    "  4  a file could not be read, or changed while being added\n"
    "  5  the archive could not be written (disk full, file size limit, permissions)\n"
    "  6  memory ran short\n"
    "  7  the archive and the files can't be joined without losing an entry (a name that is\n"
    "     now of another kind, two entries that come back under one name, a name that\n"
    "     can't be extracted); the clashing names are shown\n"
    "  a signal's usual status when interrupted\n"
    "With any status but 0 and 1 the old archive (or its absence) is left exactly as it was.\n";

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
  if (auto status = zipio::EarlyExit(line, "pkzip", kUsage)) return *status;
  bool list = zipio::HasOption(line, 'v');
  if (list && (zipio::HasOption(line, 'a') || zipio::HasOption(line, 'u'))) {
    return zipio::UsageError("pkzip", kUsage, "-v can't be combined with -a or -u");
  }
  std::optional<std::string> archive = host::ToHostPath(line.words[0]);
  if (!archive) {
    std::fprintf(stderr, "pkzip: %s: invalid drive\n", line.words[0].c_str());
    return zipio::kExitBadArchive;
  }
  if (list) {
    if (line.words.size() > 1) return zipio::UsageError("pkzip", kUsage, "-v takes only the archive name");
    return zipio::ListArchive(*archive, line.words[0], "pkzip");
  }

  zipio::BuildOptions options;
  options.archivePath = *archive;
  options.onlyNewer = zipio::HasOption(line, 'u');
  options.walk.recurse = zipio::HasOption(line, 'r');
  options.walk.keepPaths = zipio::HasOption(line, 'p');
  options.walk.hiddenDirectories = zipio::HasOption(line, 'i');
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
  if (auto status = host::AnswerHelpRequest(argc, argv, {"pkzip", kUsage})) return *status;
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    // Everything made on the way is gone by now: no temporary file is left.
    std::fputs("pkzip: memory ran short; nothing was written, the archive (or its absence) is as it was\n", stderr);
    return zipio::kExitMemoryShort;
  }
}
