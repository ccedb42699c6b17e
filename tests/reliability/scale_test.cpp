// Trees at scale: 10,000 levels deep, and one directory of 100,000 files.
// Every program works on them, in bounded memory (the peak resident set of
// each run, its waited-for children included, from wait4), and the promise
// holds.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "tests/reliability/shrink_bench.h"
#include "tests/support/run_program.h"

namespace reliability {
namespace {

// The sanitizers' shadow memory and quarantine raise every program's peak.
constexpr long kMemoryCeilingKb = (RELIABILITY_SANITIZED ? 1024 : 256) * 1024;
constexpr int kDepth = 10000;
// 100,000 files; a fifth of that in a sanitizer build, whose programs run
// several times slower (the scale itself is the normal build's to prove).
constexpr int kManyFiles = RELIABILITY_SANITIZED ? 20000 : 100000;

void WriteAt(int dirFd, const char* name, const std::string& content) {
  int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);
}

// The files of the deep tree: (level, name, content).
struct DeepFile {
  int level;
  const char* name;
  std::string content;
};
const std::vector<DeepFile> kDeepFiles = {
    {0, "TOP.TXT", "at the top"}, {20, "MID.TXT", "twenty levels down"}, {kDepth, "BOTTOM.TXT", "at the bottom"}};

// Makes root/D/D/.../D, kDepth levels, with the deep files, walking down by
// descriptor since the full path is far longer than the system takes at once.
void MakeDeepTree(const std::string& root) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level <= kDepth; ++level) {
    for (const DeepFile& file : kDeepFiles)
      if (file.level == level) WriteAt(fd, file.name, file.content);
    if (level == kDepth) break;
    mkdirat(fd, "D", 0755);
    int child = openat(fd, "D", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    fd = child;
  }
  close(fd);
}

// The content of the file at root/D/.../name (level D's), if it is there.
std::optional<std::string> ReadDeep(const std::string& root, int level, const char* name) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int i = 0; i < level && fd >= 0; ++i) {
    int child = openat(fd, "D", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = child;
  }
  if (fd < 0) return std::nullopt;
  int file = openat(fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  close(fd);
  if (file < 0) return std::nullopt;
  std::string content(4096, '\0');
  ssize_t n = read(file, content.data(), content.size());
  close(file);
  if (n < 0) return std::nullopt;
  content.resize(static_cast<size_t>(n));
  return content;
}

// "level name crc" lines of the archive's files, read by python's zipfile:
// an independent reader that needs no 20,000-character paths on disk.
std::string ArchivedDeepFiles(const std::string& archive) {
  const char* script =
      "import sys, zipfile, zlib\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
      "    if not i.is_dir():\n"
      "        parts = i.filename.replace('\\\\', '/').split('/')\n"
      "        data = zipfile.ZipFile(sys.argv[1]).read(i) if len(parts) < 30 or parts[-1] == 'BOTTOM.TXT' else b''\n"
      "        print(len(parts) - 1, parts[-1], data.decode('latin-1'))\n";
  return testsupport::RunProgram({RELIABILITY_PYTHON, "-c", script, archive}).output;
}

// The run ended by itself, within the memory ceiling.
void ExpectBoundedAndWhole(const RunResult& run, const std::string& what) {
  EXPECT_FALSE(Crashed(run)) << what << ": status " << run.status << "\n" << run.errors.substr(0, 2000);
  EXPECT_LT(run.peakRssKb, kMemoryCeilingKb) << what << " used " << run.peakRssKb << " KB";
  std::printf("  %-40s peak RSS %7ld KB (the suite's own at the fork: %ld KB), status %d\n", what.c_str(),
              run.peakRssKb, run.parentRssKb, run.status);
}

// Removes the deep tree from the bottom up by descriptor (the generic
// removal would hold every level's path and directory stream at once).
void RemoveDeepTree(const std::string& root) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int depth = 0;
  for (int child; (child = openat(fd, "D", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) >= 0; ++depth) {
    close(fd);
    fd = child;
  }
  for (; fd >= 0; --depth) {
    for (const DeepFile& file : kDeepFiles) unlinkat(fd, file.name, 0);
    if (depth == 0) break;
    int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    unlinkat(up, "D", AT_REMOVEDIR);
    fd = up;
  }
  if (fd >= 0) close(fd);
}

TEST(Scale, TreeTenThousandLevelsDeep) {
  NoteFault();
  ShrinkBench bench;
  MakeDeepTree(bench.tree());
  bench.Start(false);
  RunOptions inTree = bench.BaseOptions();
  inTree.directory = bench.tree();
  inTree.hangSeconds = 240;
  ExpectBoundedAndWhole(RunBounded({testsupport::BinPath("treewipe")}, inTree), "treewipe, deep tree");
  ExpectBoundedAndWhole(RunBounded({testsupport::BinPath("doscmd"), "/C", "TREEWIPE >..\\DEEP.BAT"}, inTree),
                        "doscmd running treewipe, deep tree");
  std::filesystem::remove(bench.work() + "/DEEP.BAT");

  RunOptions options;
  options.hangSeconds = 240;
  const RunResult shrink = bench.Shrink(options);
  ExpectBoundedAndWhole(shrink, "trovexcl -Z, deep tree");
  EXPECT_EQ(shrink.status, kDone) << shrink.output.substr(0, 2000);
  const std::string archived = ArchivedDeepFiles(bench.archive());
  for (const DeepFile& file : kDeepFiles) {
    const std::optional<std::string> onDisk = ReadDeep(bench.tree(), file.level, file.name);
    const bool inArchive = archived.find(std::to_string(file.level) + " " + file.name + " " + file.content + "\n") !=
                           std::string::npos;
    ++Figures().filesChecked;
    const bool kept = (onDisk && *onDisk == file.content) || inArchive;
    if (!kept) ++Figures().filesLost;
    EXPECT_TRUE(kept) << file.name << " at level " << file.level << " lost";
  }
  bench.ExpectOutsideUntouched();
  const RunResult restore = bench.Restore(options);
  ExpectBoundedAndWhole(restore, "trovexcl -U, deep tree");
  EXPECT_EQ(restore.status, kDone) << restore.output.substr(0, 2000);
  for (const DeepFile& file : kDeepFiles) {
    EXPECT_EQ(ReadDeep(bench.tree(), file.level, file.name).value_or("(missing)"), file.content)
        << file.name << " at level " << file.level << " not restored";
  }
  bench.ExpectOutsideUntouched();
  RemoveDeepTree(bench.tree());
}

TEST(Scale, DirectoryOfOneHundredThousandFiles) {
  NoteFault();
  std::printf("  %d files in one directory\n", kManyFiles);
  ShrinkBench bench;
  {
    int fd = open(bench.tree().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < kManyFiles; ++i) {
      const std::string name = "F" + std::to_string(i) + ".DAT";
      WriteAt(fd, name.c_str(), "file number " + std::to_string(i));
    }
    close(fd);
  }
  {
    std::string lines;
    for (int i = 0; i < kManyFiles; ++i) lines += "line " + std::to_string(i) + " of the viewer's text\r\n";
    bench.temp().WriteFile("LINES.TXT", lines);
  }
  bench.Start();
  RunOptions inTree = bench.BaseOptions();
  inTree.directory = bench.tree();
  inTree.hangSeconds = 240;
  ExpectBoundedAndWhole(RunBounded({testsupport::BinPath("treewipe")}, inTree), "treewipe, many files");
  ExpectBoundedAndWhole(RunBounded({testsupport::BinPath("doscmd"), "/C", "dir *.DAT /w"}, inTree),
                        "doscmd dir, many files");
  // The viewer needs a terminal: a pseudo-terminal, and "q" once it has drawn.
  const RunResult viewed = RunBounded({RELIABILITY_PYTHON, RELIABILITY_SOURCE_DIR "/run_on_pty.py", "--step", "", "q",
                                       "--", testsupport::BinPath("list"), bench.temp() / "LINES.TXT"},
                                      inTree);
  ExpectBoundedAndWhole(viewed, "list on a pseudo-terminal, many lines");
  EXPECT_EQ(viewed.status, 0);

  RunOptions options;
  options.hangSeconds = 240;
  ExpectBoundedAndWhole(bench.Shrink(options), "trovexcl -Z, many files");
  const std::string archive = bench.archiveName();
  ExpectBoundedAndWhole(RunBounded({testsupport::BinPath("pkunzip"), "-v", archive}, inTree),
                        "pkunzip -v, many entries");
  ExpectBoundedAndWhole(RunBounded({testsupport::BinPath("pkzip"), "-v", archive}, inTree), "pkzip -v, many entries");
  bench.ExpectNothingLost();
  bench.ExpectShrunk();
  ExpectBoundedAndWhole(bench.Restore(options), "trovexcl -U, many files");
  bench.ExpectTreeRestored();
  bench.ExpectOutsideUntouched();
}

// A shell command that narrows the shell to two of the processors this
// process may run on, when it may run on two or more.
std::string OnTwoProcessors() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return "";
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE && std::count(list.begin(), list.end(), ',') < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) list += std::to_string(cpu) + ",";
  }
  list.pop_back();
  return "taskset -pc " + list + " $$ >/dev/null;";
}

// The archive check streams the erase script and the archive, holding a few
// bytes a line: in the shrink's own process it checks 100,000 files under a
// data limit (32 MB, thread stacks included) that holding every erase line
// and archive entry, about 600 bytes each, would not fit in. On all the
// processors, it starts only the workers whose stacks the limit leaves room
// for; on two, its two workers compare files far more slowly than the
// archive is read, so what waits for them is held back. The programs the
// shrink starts have the limit lifted.
TEST(Scale, TheArchiveCheckFitsADataLimit) {
  if (RELIABILITY_SANITIZED) GTEST_SKIP() << "the sanitizers' shadow memory counts against the limit";
  constexpr int kFiles = 100000;
  constexpr int kDirectories = 100;
  for (const std::string& processors : {std::string(), OnTwoProcessors()}) {
    SCOPED_TRACE(processors.empty() ? "on all processors" : processors);
    NoteFault();
    ShrinkBench bench;
    for (int d = 0; d < kDirectories; ++d) {
      const std::string directory = bench.tree() + "/D" + std::to_string(d);
      std::filesystem::create_directory(directory);
      int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      for (int i = 0; i < kFiles / kDirectories; ++i) {
        WriteAt(fd, ("FILE" + std::to_string(i) + ".TXT").c_str(),
                "file " + std::to_string(d) + "/" + std::to_string(i));
      }
      close(fd);
    }
    const std::string wrappers = bench.temp() / "lifted";
    for (const char* program : {"doscmd", "treewipe", "pkzip"}) {
      WriteExecutable(wrappers + "/" + program,
                      "#!/bin/sh\nulimit -S -d unlimited\nexec '" + testsupport::BinPath(program) + "' \"$@\"\n");
    }
    bench.PathFirst(wrappers);
    bench.Start();
    RunOptions limited;
    limited.shellPrefix = "ulimit -S -d 32768;" + processors;
    limited.hangSeconds = 240;
    const RunResult run = bench.Shrink(limited);
    EXPECT_EQ(run.status, kDone) << run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0)
                                 << run.errors.substr(0, 2000);
    bench.ExpectNothingLost();
    bench.ExpectShrunk();
    bench.ExpectOutsideUntouched();
  }
}

}  // namespace
}  // namespace reliability
