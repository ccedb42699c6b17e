// What pkzip packs and where it writes: never through what stands at the
// archive's name unless it is a plain file, not into mount points or hidden
// directories, the temporary file in the archive's directory however the
// tree moves, a clean end when memory runs short, names that come back as
// the same bytes, patterns read as DIR reads them, and names shown without
// their control characters.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>

#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempTree;
using ziptest::RunTool;
using ziptest::kPack;


std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string RandomBytes(std::size_t count) {
  std::mt19937 generator(7);
  std::string bytes(count, '\0');
  for (auto& b : bytes) b = static_cast<char>(generator());
  return bytes;
}

// A link (dangling or not), a FIFO, a socket or a device at the archive's
// name: refused before anything is packed, nothing written through it, and
// the run ends (a FIFO opened for reading would wait for a writer forever).
TEST(ZipArchivePath, OnlyAPlainFileIsTakenAsTheArchive) {
  using Make = std::function<bool(const TempTree&, const std::string&)>;
  const Make linkToArchive = [](const TempTree& tree, const std::string& at) {
    tree.WriteFile("ELSEWHERE/real.drs", "not touched");
    fs::create_symlink(tree / "ELSEWHERE/real.drs", at);
    return true;
  };
  const Make dangling = [](const TempTree& tree, const std::string& at) {
    fs::create_symlink(tree / "ELSEWHERE/made.drs", at);
    return true;
  };
  const Make fifo = [](const TempTree&, const std::string& at) { return mkfifo(at.c_str(), 0644) == 0; };
  const Make socket = [](const TempTree&, const std::string& at) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || at.size() >= sizeof address.sun_path) return false;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
    bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return bound;
  };
  const Make device = [](const TempTree&, const std::string& at) {
    return mknod(at.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;  // the null device
  };
  struct Case {
    const char* label;
    Make make;
    const char* message;
    std::vector<std::string> elsewhere;  // what the directory the links lead into holds afterwards
  };
  const Case cases[] = {
      {"link to a file", linkToArchive, "is a symbolic link", {"real.drs"}},
      {"dangling link", dangling, "is a symbolic link", {}},
      {"FIFO", fifo, "is not a regular file", {}},
      {"socket", socket, "is not a regular file", {}},
      {"character device", device, "is not a regular file", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempTree tree;
    tree.WriteFile("GAMES/a.txt", "a");
    tree.MakeDirectory("ELSEWHERE");
    if (!c.make(tree, tree / "GAMES/GAMES.drs")) {
      std::printf("[  SKIPPED ] %s: can't be made here (%s)\n", c.label, std::strerror(errno));
      continue;
    }
    const std::vector<std::string> before = Names(tree / "GAMES");
    auto result = RunTool("pkzip", ziptest::kUpdate, tree / "GAMES");
    EXPECT_EQ(result.status, 3) << result.output << result.errors;
    EXPECT_NE(result.errors.find(c.message), std::string::npos) << result.errors;
    EXPECT_EQ(Names(tree / "GAMES"), before);
    EXPECT_EQ(Names(tree / "ELSEWHERE"), c.elsewhere);
    if (!c.elsewhere.empty()) {
      EXPECT_EQ(ReadFile(tree / "ELSEWHERE/real.drs"), "not touched");
    }
  }
}

// A bind mount inside the tree: its files live elsewhere, so the walk does
// not enter it and says so.
TEST(ZipWalk, MountPointsAreNotEntered) {
  if (geteuid() != 0) GTEST_SKIP() << "a bind mount needs root";
  TempTree tree;
  tree.WriteFile("GAMES/a.txt", "a");
  tree.WriteFile("ELSEWHERE/secret.txt", "lives elsewhere");
  tree.MakeDirectory("GAMES/MNT");
  std::vector<std::string> args = {"-m", "--propagation", "private", "/bin/sh", "-c",
                                   "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"", "sh",
                                   tree / "ELSEWHERE", tree / "GAMES/MNT", testsupport::BinPath("pkzip")};
  args.insert(args.end(), kPack.begin(), kPack.end());
  auto result = RunTool("/usr/bin/unshare", args, tree / "GAMES");
  if (result.status != 0 && result.errors.find("pkzip") == std::string::npos) {
    GTEST_SKIP() << "no private mount namespace here: " << result.errors;
  }
  EXPECT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(result.errors.find("MNT: another file system is mounted here, not entered"), std::string::npos)
      << result.errors;
  EXPECT_EQ(ziptest::EntryNames(tree / "GAMES/GAMES.drs"), std::vector<std::string>{"a.txt"});
}

// Hidden files are packed; hidden directories only with -i, and without a
// word when their name is no DOS name either. An update without -i keeps
// what an earlier run packed from them.
TEST(ZipWalk, HiddenDirectoriesOnlyWhenAskedFor) {
  TempTree tree;
  for (std::string name : {".profile", ".git/config", "sub/.cache/x", "sub/y", ".GAMES.DRS\\kept/old"}) {
    tree.WriteFile("GAMES/" + name, name);
  }
  auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto packed = RunTool("pkzip", kPack, tree / "GAMES");
  ASSERT_EQ(packed.status, 0) << packed.errors;
  EXPECT_EQ(packed.errors, "");
  EXPECT_EQ(sorted(ziptest::EntryNames(tree / "GAMES/GAMES.drs")),
            (std::vector<std::string>{".profile", "sub/", "sub/y"}));
  fs::remove_all(tree / "GAMES/.GAMES.DRS\\kept");

  fs::remove(tree / "GAMES/GAMES.drs");
  ASSERT_EQ(RunTool("pkzip", {"-A", "-i", "-p", "-r", "GAMES.drs", "*.*"}, tree / "GAMES").status, 0);
  const std::vector<std::string> all = {".git/", ".git/config", ".profile", "sub/", "sub/.cache/", "sub/.cache/x",
                                        "sub/y"};
  EXPECT_EQ(sorted(ziptest::EntryNames(tree / "GAMES/GAMES.drs")), all);
  auto updated = RunTool("pkzip", ziptest::kUpdate, tree / "GAMES");
  ASSERT_EQ(updated.status, 0) << updated.errors;
  EXPECT_EQ(sorted(ziptest::EntryNames(tree / "GAMES/GAMES.drs")), all);
}

// Starts pkzip in directory with its output thrown away; returns its pid.
pid_t StartTool(const std::string& tool, const std::string& directory, const std::vector<std::string>& args) {
  std::vector<std::string> words{testsupport::BinPath(tool)};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(directory.c_str()) == 0) execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits (bounded) until an event of the directory watched by inotifyFd
// names a file whose name begins with prefix.
bool WaitForEventOn(int inotifyFd, const std::string& prefix) {
  alignas(inotify_event) char buffer[4096];
  pollfd ready{inotifyFd, POLLIN, 0};
  while (poll(&ready, 1, 60000) == 1) {
    ssize_t n = read(inotifyFd, buffer, sizeof buffer);
    for (ssize_t at = 0; at < n;) {
      auto* event = reinterpret_cast<inotify_event*>(buffer + at);
      if (event->len > 0 && std::string(event->name).starts_with(prefix)) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return false;
}

// The tree is moved while pkzip writes: the archive lands in the directory
// it was in, wherever that went, and no temporary file is left there, also
// when pkzip is interrupted or killed after the move.
TEST(ZipTemporaryFile, StaysWithTheArchiveWhenTheTreeMoves) {
  for (int signal : {0, SIGTERM, SIGKILL}) {
    const bool interrupt = signal != 0;
    SCOPED_TRACE(signal == 0 ? "finishing" : strsignal(signal));
    TempTree tree;
    tree.WriteFile("GAMES/big.bin", RandomBytes(24 << 20));
    tree.WriteFile("GAMES/small.txt", "small");
    int watch = inotify_init1(IN_CLOEXEC);
    // The archive being written (a file without a name where the file
    // system makes such files) is there once pkzip reads the files to pack.
    ASSERT_GE(inotify_add_watch(watch, (tree / "GAMES").c_str(), IN_OPEN), 0);
    pid_t pid = StartTool("pkzip", tree / "GAMES", {"-A", "-ex", "-p", "-r", "GAMES.drs", "*.*"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitForEventOn(watch, "big.bin"));
    close(watch);
    fs::rename(tree / "GAMES", tree / "MOVED");
    if (interrupt) kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);

    EXPECT_FALSE(fs::exists(tree / "GAMES"));
    std::vector<std::string> names = Names(tree / "MOVED");
    EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.starts_with("."); }))
        << "a temporary file was left";
    if (!interrupt) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(RunTool("/usr/bin/unzip", {"-tq", tree / "MOVED/GAMES.drs"}, tree.path()).status, 0);
    }
  }
}

// pkunzip stopped while it writes files, by a signal it can answer or by
// SIGKILL: the files not done yet had no name, so none is left behind.
TEST(ZipTemporaryFile, AStoppedExtractionLeavesNoWorkFile) {
  TempTree tree;
  for (int i = 0; i < 60; ++i) tree.WriteFile("GAMES/f" + std::to_string(i) + ".bin", RandomBytes(1 << 20));
  ASSERT_EQ(RunTool("pkzip", {"-a", "-e0", "GAMES.drs", "*.*"}, tree / "GAMES").status, 0);
  for (int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove_all(tree / "OUT");
    tree.MakeDirectory("OUT");
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, (tree / "OUT").c_str(), IN_CREATE | IN_MOVED_TO), 0);
    pid_t pid = StartTool("pkunzip", tree / "OUT", {"-d", "../GAMES/GAMES.drs"});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitForEventOn(watch, "f"));  // the first file is in place, others are being written
    close(watch);
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    for (const std::string& name : Names(tree / "OUT")) EXPECT_FALSE(name.starts_with(".")) << name << " was left";
  }
}

// Under shrinking address-space limits pkzip either updates the archive or
// ends with status 6 saying memory ran short, the old archive untouched and
// no temporary file left; never a crash or another status. Threads it can't
// make are done without.
TEST(ZipMemory, ShortMemoryEndsCleanly) {
  if (ZIP_TESTS_SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
  TempTree tree;
  tree.WriteFile("GAMES/small.txt", "small");
  ASSERT_EQ(RunTool("pkzip", kPack, tree / "GAMES").status, 0);
  const std::string archived = ReadFile(tree / "GAMES/GAMES.drs");
  tree.WriteFile("GAMES/big.bin", RandomBytes(40 << 20));
  for (int i = 0; i < 200; ++i) tree.WriteFile("GAMES/many/f" + std::to_string(i), std::string(20000, 'x'));
  const std::vector<std::string> names = Names(tree / "GAMES");
  int updated = 0;
  int memoryShort = 0;
  for (long limitKb = 16 * 1024; limitKb <= 2048 * 1024; limitKb = limitKb * 5 / 4) {
    testsupport::RunOptions limited;
    limited.shellPrefix = "ulimit -v " + std::to_string(limitKb) + ";";
    if (RunTool("pkzip", {"-h"}, tree / "GAMES", limited).status != 0) continue;  // too little to start at all
    SCOPED_TRACE(limitKb);
    auto result = RunTool("pkzip", ziptest::kUpdate, tree / "GAMES", limited);
    EXPECT_TRUE(result.status == 0 || result.status == 6) << result.status << "\n" << result.errors;
    EXPECT_EQ(Names(tree / "GAMES"), names);
    if (result.status == 6) {
      ++memoryShort;
      EXPECT_NE(result.errors.find("memory ran short"), std::string::npos) << result.errors;
      EXPECT_TRUE(ReadFile(tree / "GAMES/GAMES.drs") == archived) << "the old archive changed";
    }
    if (result.status == 0) {
      ++updated;
      EXPECT_EQ(RunTool("/usr/bin/unzip", {"-tq", tree / "GAMES/GAMES.drs"}, tree.path()).status, 0);
      tree.WriteFile("GAMES/GAMES.drs", archived);  // the next limit starts from the same old archive
    }
  }
  EXPECT_GT(memoryShort, 0) << "no limit was low enough";
  EXPECT_GT(updated, 0) << "no limit was high enough";
}

// Under shrinking data and address-space limits pkunzip either restores
// every file or ends with status 6 saying memory ran short; each file it
// leaves is whole, under its own name; never a crash or another status.
TEST(ZipMemory, ShortMemoryExtractionEndsCleanly) {
  if (ZIP_TESTS_SANITIZED) GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
  TempTree tree;
  tree.WriteFile("GAMES/big.bin", RandomBytes(8 << 20));
  for (int i = 0; i < 300; ++i) tree.WriteFile("GAMES/many/f" + std::to_string(i), std::string(2000 + i, 'x'));
  ASSERT_EQ(RunTool("pkzip", kPack, tree / "GAMES").status, 0);
  const std::string archive = tree / "GAMES/GAMES.drs";
  int restored = 0;
  int memoryShort = 0;
  for (const char* limit : {"-d", "-v"}) {
    for (long limitKb = 4 * 1024; limitKb <= 1024 * 1024; limitKb = limitKb * 3 / 2) {
      SCOPED_TRACE(std::string("ulimit ") + limit + " " + std::to_string(limitKb));
      const fs::path target = tree / ("OUT" + std::to_string(restored + memoryShort));
      fs::create_directory(target);
      testsupport::RunOptions limited;
      limited.shellPrefix = std::string("ulimit ") + limit + " " + std::to_string(limitKb) + ";";
      if (RunTool("pkunzip", {"-h"}, target, limited).status != 0) continue;  // too little to start at all
      auto result = RunTool("pkunzip", {"-d", archive}, target, limited);
      ASSERT_TRUE(result.status == 0 || result.status == 6) << result.status << "\n" << result.errors;
      std::size_t files = 0;
      for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const fs::path source = tree / "GAMES" / fs::relative(entry.path(), target);
        EXPECT_TRUE(fs::exists(source) && ReadFile(entry.path()) == ReadFile(source)) << entry.path() << " not whole";
      }
      if (result.status == 6) {
        ++memoryShort;
        EXPECT_NE(result.errors.find("memory ran short"), std::string::npos) << result.errors;
      } else {
        ++restored;
        EXPECT_EQ(files, 301u);
      }
      fs::remove_all(target);
    }
  }
  EXPECT_GT(memoryShort, 0) << "no limit was low enough";
  EXPECT_GT(restored, 0) << "no limit was high enough";
}

// Names are stored as their bytes, recorded as made on Unix, flagged UTF-8
// when they go beyond ASCII; the extractor writes back the same bytes.
TEST(ZipNames, NamesAreStoredAsTheirBytes) {
  struct Case {
    std::string name;
    bool utf8Flag;
    bool extractedHere;  // a control character is taken raw only by a reader that trusts Unix-made names
  };
  const std::vector<Case> cases = {{"plain.txt", false, true},
                                   {"tab\tname", false, true},
                                   {"del\x7f", false, true},
                                   {"\xc3\x84rger.txt", true, true},
                                   {"ctl\001x", false, false}};
  TempTree tree;
  for (const Case& c : cases) tree.WriteFile("GAMES/" + c.name, c.name);
  ASSERT_EQ(RunTool("pkzip", kPack, tree / "GAMES").status, 0);

  // Per entry, in archive (walk) order: made-by system, UTF-8 flag, the name's bytes in hex.
  static const char* kRecords =
      "import sys, zipfile\n"
      "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
      "    utf8 = (i.flag_bits >> 11) & 1\n"
      "    print(i.create_system, utf8, i.filename.encode('utf-8' if utf8 else 'cp437').hex())\n";
  auto records = RunTool("/usr/bin/env", {"python3", "-c", kRecords, tree / "GAMES/GAMES.drs"}, tree.path());
  ASSERT_EQ(records.status, 0) << records.errors;
  std::vector<Case> inWalkOrder = cases;
  std::sort(inWalkOrder.begin(), inWalkOrder.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
  std::string expected;
  for (const Case& c : inWalkOrder) {
    expected += std::string("3 ") + (c.utf8Flag ? "1 " : "0 ");
    for (unsigned char byte : c.name) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", byte);
      expected += hex;
    }
    expected += "\n";
  }
  EXPECT_EQ(records.output, expected);

  tree.MakeDirectory("OUT");
  auto unpacked = RunTool("pkunzip", {"-d", "../GAMES/GAMES.drs", "*.*"}, tree / "OUT");
  EXPECT_LT(unpacked.status, 2) << unpacked.errors;
  for (const Case& c : cases) {
    if (c.extractedHere) {
      EXPECT_EQ(ReadFile(tree / ("OUT/" + c.name)), c.name);
    }
  }
}

// The names DIR lists for a pattern (files only, in its order of lines).
std::vector<std::string> DirNames(const TempTree& tree, const std::string& pattern) {
  auto listed = RunTool("doscmd", {"/C", "dir " + pattern}, tree / "W");
  std::vector<std::string> names;
  std::istringstream lines(listed.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ' ' || line.find("<DIR>") != std::string::npos) continue;
    names.push_back(line.substr(0, line.find(' ')));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A pattern names the files DIR lists for it: a directory part, the drive
// and a directory, or the drive alone (drive-relative: the current
// directory). A drive other than C is refused.
TEST(ZipPatterns, ReadAsDirReadsThem) {
  struct Case {
    const char* pattern;
    std::vector<std::string> added;  // archive names, sorted
  };
  const std::vector<Case> cases = {
      {"*.TXT", {"B.TXT", "a.txt"}},
      {"C:*.TXT", {"B.TXT", "a.txt"}},
      {"c:*.dat", {"c.dat"}},
      {"SUB\\*.TXT", {"SUB/d.txt"}},
      {"C:SUB\\D*.*", {"SUB/d.txt"}},
      {"C:sub\\*.*", {"SUB/d.txt", "SUB/e.dat"}},
  };
  for (const Case& c : cases) {
    TempTree tree;
    for (const char* name : {"W/a.txt", "W/B.TXT", "W/c.dat", "W/SUB/d.txt", "W/SUB/e.dat"}) tree.WriteFile(name, name);
    auto packed = RunTool("pkzip", {"-a", "-p", "../t.zip", c.pattern}, tree / "W");
    EXPECT_EQ(packed.status, 0) << c.pattern << "\n" << packed.errors;
    std::vector<std::string> names = ziptest::EntryNames(tree / "t.zip");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.added) << c.pattern;
    std::vector<std::string> listed;
    for (const std::string& name : c.added) listed.push_back(name.substr(name.find('/') + 1));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(DirNames(tree, c.pattern), listed) << c.pattern;
  }

  TempTree tree;
  tree.WriteFile("W/a.txt", "a");
  auto otherDrive = RunTool("pkzip", {"-a", "../t.zip", "D:*.TXT"}, tree / "W");
  EXPECT_NE(otherDrive.status, 0);
  EXPECT_NE(otherDrive.errors.find("D:*.TXT: invalid drive"), std::string::npos) << otherDrive.errors;
  EXPECT_FALSE(fs::exists(tree / "t.zip"));
}

// Names reach the output with control characters shown as "?" (an escape
// sequence in a name would drive the terminal), as DIR shows them; the
// summary counts in words that fit the number.
TEST(ZipOutput, NamesShownAsDirShowsThemAndCountsInWords) {
  TempTree tree;
  tree.WriteFile("W/esc\x1b[2Jname", "x");
  tree.WriteFile("W/bell\a\\name", "left out");
  auto packed = RunTool("pkzip", {"-a", "../t.zip", "*.*"}, tree / "W");
  EXPECT_EQ(packed.status, 1) << packed.errors;
  EXPECT_NE(packed.output.find("  adding: esc?[2Jname  (stored 0%)\n"), std::string::npos) << packed.output;
  EXPECT_NE(packed.errors.find("bell?\\name: left out"), std::string::npos) << packed.errors;
  EXPECT_EQ((packed.output + packed.errors).find_first_of("\x1b\a"), std::string::npos);
  auto dir = RunTool("doscmd", {"/C", "dir"}, tree / "W");
  EXPECT_NE(dir.output.find("esc?[2Jname "), std::string::npos) << dir.output;

  EXPECT_NE(packed.output.find("\n1 entry written (1 added or replaced) to ../t.zip, "), std::string::npos)
      << packed.output;
  tree.WriteFile("W/more.txt", "more");
  auto updated = RunTool("pkzip", {"-u", "../t.zip", "*.*"}, tree / "W");
  EXPECT_NE(updated.output.find("\n2 entries written (1 added or replaced, 1 kept) to ../t.zip, "), std::string::npos)
      << updated.output;
  auto again = RunTool("pkzip", {"-u", "../t.zip", "*.*"}, tree / "W");
  EXPECT_NE(again.output.find("2 entries written (2 kept) to ../t.zip, "), std::string::npos) << again.output;
}

// C1 control characters too (U+009B, which terminals take for ESC [), in
// every program's output: packing, DIR, a message naming a file, the
// listing and the test.
TEST(ZipOutput, ControlCharactersOfC1AreShownAsQuestionMarks) {
  TempTree tree;
  tree.WriteFile("W/csi\xC2\x9B" "31m", "x");
  const auto shown = [](const testsupport::RunResult& run) { return run.output + run.errors; };
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    const char* expected;
  } runs[] = {
      {"pkzip", {"-a", "../t.zip", "*.*"}, "adding: csi?31m"},
      {"doscmd", {"/C", "dir"}, "csi?31m "},
      {"doscmd", {"/C", "erase \"csi\xC2\x9B" "gone\""}, "csi?gone"},
      {"pkzip", {"-v", "../t.zip"}, "csi?31m"},
      {"pkunzip", {"-t", "../t.zip"}, "csi?31m"},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.program) + " " + run.arguments[0]);
    const std::string text = shown(RunTool(run.program, run.arguments, tree / "W"));
    EXPECT_NE(text.find(run.expected), std::string::npos) << text;
    EXPECT_EQ(text.find("\xC2\x9B"), std::string::npos) << text;
  }
}

}  // namespace
