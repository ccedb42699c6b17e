// On a terminal: pkunzip asks before replacing a differing file, and both
// programs draw one progress line in place instead of a line per entry;
// quiet (-q), neither writes anything to standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"
#include "tests/zip/zip_test_tree.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempTree;

struct TerminalRun {
  int status = -1;
  std::string screen;  // everything written to the terminal
};

// Runs a program on a new pseudo-terminal with input already typed.
TerminalRun RunOnTerminal(const std::vector<std::string>& argv, const std::string& directory,
                          const std::string& input) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  TerminalRun run;
  if (pid < 0) return run;
  if (!input.empty() && write(master, input.data(), input.size()) < 0) return run;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      run.screen.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has ended
    }
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(ZipTerminal, AsksBeforeReplacingADifferingFile) {
  TempTree tree;
  tree.WriteFile("SRC/first.txt", "archived first");
  tree.WriteFile("SRC/second.txt", "archived second");
  tree.WriteFile("SRC/third.txt", "archived third");
  ASSERT_EQ(ziptest::RunTool("pkzip", {"-a", "../a.zip", "*.*"}, tree / "SRC").status, 0);
  for (std::string name : {"first.txt", "second.txt", "third.txt"}) tree.WriteFile("OUT/" + name, "local");

  // y: replace first; n: keep second; third is asked about as well.
  auto run = RunOnTerminal({testsupport::BinPath("pkunzip"), "-d", "../a.zip"}, tree / "OUT", "y\nn\nn\n");
  EXPECT_NE(run.screen.find("first.txt exists. Overwrite (y/n/a)? "), std::string::npos) << run.screen;
  EXPECT_NE(run.screen.find("third.txt exists. Overwrite (y/n/a)? "), std::string::npos) << run.screen;
  EXPECT_EQ(ReadFile(tree / "OUT/first.txt"), "archived first");
  EXPECT_EQ(ReadFile(tree / "OUT/second.txt"), "local");
  EXPECT_EQ(run.status, 1) << "not everything was extracted";

  // a: this one and all the others.
  auto all = RunOnTerminal({testsupport::BinPath("pkunzip"), "-d", "../a.zip"}, tree / "OUT", "a\n");
  EXPECT_EQ(all.status, 0) << all.screen;
  EXPECT_EQ(ReadFile(tree / "OUT/second.txt"), "archived second");
  EXPECT_EQ(ReadFile(tree / "OUT/third.txt"), "archived third");
}

TEST(ZipTerminal, ProgressLineInsteadOfALinePerEntry) {
  TempTree tree;
  for (int i = 0; i < 200; ++i) tree.WriteFile("SRC/f" + std::to_string(i) + ".txt", std::to_string(i));
  auto packed = RunOnTerminal({testsupport::BinPath("pkzip"), "-a", "../a.zip", "*.*"}, tree / "SRC", "");
  EXPECT_EQ(packed.status, 0) << packed.screen;
  EXPECT_EQ(packed.screen.find("adding: f1"), std::string::npos) << packed.screen;
  EXPECT_NE(packed.screen.find("\rAdding 490 of 490 bytes  100%"), std::string::npos) << packed.screen;

  tree.MakeDirectory("OUT");
  auto unpacked = RunOnTerminal({testsupport::BinPath("pkunzip"), "-d", "../a.zip"}, tree / "OUT", "");
  EXPECT_EQ(unpacked.status, 0) << unpacked.screen;
  EXPECT_EQ(unpacked.screen.find("extracting: f1"), std::string::npos) << unpacked.screen;
  EXPECT_NE(unpacked.screen.find("\rExtracting 490 of 490 bytes  100%"), std::string::npos) << unpacked.screen;
}

// The progress line counts bytes, so it moves during one large file: its
// first draw names the file at 0%, its last shows the total. Redirected,
// the output holds the entry lines and nothing of the progress line.
TEST(ZipTerminal, ProgressCountsBytesThroughALargeFile) {
  TempTree tree;
  tree.WriteFile("SRC/big.bin", std::string(9u << 20, 'b'));
  tree.WriteFile("SRC/small.txt", "small");
  tree.MakeDirectory("OUT");
  struct Case {
    std::string program;
    std::vector<std::string> onTerminal;  // arguments for the run on a terminal
    std::vector<std::string> redirected;  // and for one with output redirected
    std::string directory;
    std::string verb;
    std::string entryLine;  // what the redirected run shows instead
  };
  const Case cases[] = {
      {"pkzip", {"-a", "../a.zip", "*.*"}, {"-a", "../b.zip", "*.*"}, "SRC", "Adding", "  adding: big.bin  (deflated"},
      {"pkunzip", {"-d", "../a.zip", "ON/"}, {"-d", "../a.zip", "OFF/"}, "OUT", "Extracting", "  extracting: big.bin\n"},
      {"pkunzip", {"-t", "../a.zip"}, {"-t", "../a.zip"}, "OUT", "Testing", "  testing: big.bin  OK\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.onTerminal[0] + " in " + c.directory);
    std::vector<std::string> argv = {testsupport::BinPath(c.program)};
    argv.insert(argv.end(), c.onTerminal.begin(), c.onTerminal.end());
    auto shown = RunOnTerminal(argv, tree / c.directory, "");
    EXPECT_EQ(shown.status, 0) << shown.screen;
    EXPECT_NE(shown.screen.find("\r" + c.verb + " 0.0 of 9.4 MB  0%  big.bin\x1b[K"), std::string::npos) << shown.screen;
    EXPECT_NE(shown.screen.find("\r" + c.verb + " 9.4 of 9.4 MB  100%  small.txt\x1b[K"), std::string::npos)
        << shown.screen;

    auto redirected = ziptest::RunTool(c.program, c.redirected, tree / c.directory);
    EXPECT_EQ(redirected.status, 0) << redirected.errors;
    EXPECT_NE(redirected.output.find(c.entryLine), std::string::npos) << redirected.output;
    EXPECT_EQ(redirected.output.find('\r'), std::string::npos) << redirected.output;
    EXPECT_EQ(redirected.output.find(c.verb + " "), std::string::npos) << redirected.output;
  }
}

// -q leaves standard output empty, on a terminal and redirected alike, while
// warnings and errors still reach standard error: the terminal, which gets
// both, shows exactly what standard error gets when redirected.
TEST(ZipTerminal, QuietWritesNothingToStandardOutput) {
  TempTree tree;
  tree.WriteFile("SRC/big.bin", std::string(2u << 20, 'b'));
  tree.WriteFile("SRC/small.txt", "small");
  ASSERT_EQ(link((tree / "SRC/small.txt").c_str(), (tree / "SRC/twin.txt").c_str()), 0);
  ASSERT_EQ(ziptest::RunTool("pkzip", {"-a", "../a.zip", "*.*"}, tree / "SRC").status, 0);
  tree.MakeDirectory("OUT");
  struct Case {
    std::string program;
    std::vector<std::string> arguments;  // % stands for T on the terminal, R redirected
    std::string directory;
    std::string errors;  // what standard error still gets
  };
  const Case cases[] = {
      {"pkzip", {"-q", "-a", "../%.zip", "*.*"}, "SRC",
       "pkzip: not kept in the archive: hard links (each name stored as a copy of its own) (2 files)\n"},
      {"pkunzip", {"-Q", "../a.zip", "%/"}, "OUT", ""},
      {"pkunzip", {"-q", "-t", "../a.zip"}, "OUT", ""},
      {"pkunzip", {"-q", "../NO%.ZIP"}, "OUT", "pkunzip: ../NO%.ZIP: archive not found\n"},
  };
  for (const Case& c : cases) {
    for (const std::string mode : {"T", "R"}) {
      auto mark = [&](std::string text) {
        if (std::size_t at = text.find('%'); at != std::string::npos) text.replace(at, 1, mode);
        return text;
      };
      std::vector<std::string> argv = {testsupport::BinPath(c.program)};
      for (const std::string& word : c.arguments) argv.push_back(mark(word));
      SCOPED_TRACE(mode + " " + c.program + " " + argv[2]);
      if (mode == "T") {
        const TerminalRun shown = RunOnTerminal(argv, tree / c.directory, "");
        std::string screen = shown.screen;
        for (std::size_t at; (at = screen.find("\r\n")) != std::string::npos;) screen.replace(at, 2, "\n");
        EXPECT_EQ(screen, mark(c.errors));
      } else {
        testsupport::RunOptions options;
        options.directory = tree / c.directory;
        const auto redirected = testsupport::RunProgram(argv, options);
        EXPECT_EQ(redirected.output, "");
        EXPECT_EQ(redirected.errors, mark(c.errors));
      }
    }
  }
  EXPECT_EQ(ReadFile(tree / "OUT/T/big.bin"), std::string(2u << 20, 'b'));
  EXPECT_EQ(ReadFile(tree / "OUT/R/small.txt"), "small");
}

}  // namespace
