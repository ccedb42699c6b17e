// The command runners with a real child: a small interpreter script that
// takes "/C" and the command, and runs the command with /bin/sh.
#include "textui/platform/runner.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/environment.h"
#include "tests/support/temp_tree.h"
#include "tests/textui/memory_screen.h"
#include "textui/widgets/line_editor.h"

namespace {

using textuitest::Picture;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
 public:
  // Keeps the old value as its own string, because setenv and unsetenv may invalidate the pointer
  // getenv returned. A null value unsets the variable. Only the pointer to the name is kept, so
  // the name must outlive the object; the tests here pass literals.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    // An empty old_ means the variable did not exist before, so it is removed again rather than
    // left set to something.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would put the old value back a second time, possibly over a newer setting.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Points COMSPEC at a script inside the test's own temporary directory, so that both runners start
// a known child and its arguments can be read back from args.txt.
class RunnerTest : public textuitest::MemoryScreenTest {
 protected:
  void SetUp() override {
    MemoryScreenTest::SetUp();
    // The interpreter writes its arguments to a file, then runs the command.
    interpreter_ = tree_ / "interp.sh";
    // The script prints each argument on a line of its own, drops "/C" with shift and replaces
    // itself with /bin/sh through exec. Because of the exec, the command's shell is the very
    // process that was started, so its exit status or death by signal is not turned into something
    // else by a shell in between.
    tree_.WriteFile("interp.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.txt\"\nshift\nexec /bin/sh -c \"$1\"\n");
    ASSERT_EQ(chmod(interpreter_.c_str(), 0755), 0);
    // The guard can be neither copied nor assigned, so it is built in place once the script's path
    // is known.
    comspec_.emplace("COMSPEC", interpreter_.c_str());
  }
  void TearDown() override {
    comspec_.reset();
    MemoryScreenTest::TearDown();
  }

  testsupport::TempTree tree_;
  std::string interpreter_;
  std::optional<ScopedEnvironment> comspec_;
};

// The rectangle the window tests draw into.
constexpr int kX1 = 5, kY1 = 12, kX2 = 30, kY2 = 16;

// Both edges belong to the rectangle, which makes it 26 columns by 5 rows.
bool Inside(int column, int row) { return column >= kX1 && column <= kX2 && row >= kY1 && row <= kY2; }

// Goes through the cells as code points and encodes the whole row at the end, so a character
// outside ASCII still takes one column.
std::string InsideRow(const textui::MemoryBackend& memory, int row) {
  std::u32string text;
  for (int column = kX1; column <= kX2; ++column) text.push_back(memory.CellAt(column, row).ch);
  return textui::TrimBlanks(textui::EncodeUtf8(text));
}

// The command writes 5001 lines into 5 rows. The last line end leaves the bottom row blank, so
// four lines stay visible: 4998, 4999, 5000 and the one from standard error.
TEST_F(RunnerTest, WindowShowsTheLastLinesInsideItsRectangleOnly) {
  FillWithPattern();
  const Picture before = textuitest::TakePicture(*memory);
  textui::TheScreen().cursorColumn = kX1;
  textui::TheScreen().cursorRow = kY1;
  const int status = textui::RunCommandInWindow(
      "i=1; while [ $i -le 5000 ]; do echo \"line $i\"; i=$((i+1)); done; echo oops >&2; exit 3", kX1, kY1, kX2,
      kY2, 0x1E);
  EXPECT_EQ(status, 3);
  const Picture after = textuitest::TakePicture(*memory);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const textui::Cell b = before.At(column, row);
      const textui::Cell a = after.At(column, row);
      // Inside, only the colour is compared, since the text is checked row by row below; outside,
      // both character and colour must be as before.
      if (Inside(column, row)) {
        EXPECT_EQ(a.attr, 0x1E) << column << "," << row;
      } else {
        EXPECT_TRUE(a.ch == b.ch && a.attr == b.attr) << "changed outside at " << column << "," << row;
      }
    }
  }
  // Standard error shows too; after the last line end the cursor stands on a blank bottom row.
  EXPECT_EQ(InsideRow(*memory, 12), "line 4998");
  EXPECT_EQ(InsideRow(*memory, 13), "line 4999");
  EXPECT_EQ(InsideRow(*memory, 14), "line 5000");
  EXPECT_EQ(InsideRow(*memory, 15), "oops");
  EXPECT_EQ(InsideRow(*memory, 16), "");
  EXPECT_EQ(memory->CursorColumn(), kX1);
  EXPECT_EQ(memory->CursorRow(), kY2);
}

// Starting at (8,13), inside the rectangle, "ab" takes columns 8 and 9. Column 10 and the top left
// corner must still hold the pattern.
TEST_F(RunnerTest, WindowWritesFromTheCursorWithoutClearingFirst) {
  FillWithPattern();
  const Picture before = textuitest::TakePicture(*memory);
  textui::TheScreen().cursorColumn = 8;
  textui::TheScreen().cursorRow = 13;
  EXPECT_EQ(textui::RunCommandInWindow("printf ab", kX1, kY1, kX2, kY2, 0x07), 0);
  EXPECT_EQ(memory->CellAt(8, 13).ch, U'a');
  EXPECT_EQ(memory->CellAt(9, 13).ch, U'b');
  EXPECT_EQ(memory->CellAt(10, 13).ch, before.At(10, 13).ch);
  EXPECT_EQ(memory->CellAt(10, 13).attr, before.At(10, 13).attr);
  EXPECT_EQ(memory->CellAt(kX1, kY1).ch, before.At(kX1, kY1).ch);

  // A cursor outside the rectangle is moved into it; the output goes on from where it stopped.
  textui::TheScreen().cursorColumn = 1;
  // Column 1, row 2 lies left of and above the rectangle, so the output has to begin at its top
  // left corner, (5,12).
  textui::TheScreen().cursorRow = 2;
  EXPECT_EQ(textui::RunCommandInWindow("printf cd", kX1, kY1, kX2, kY2, 0x07), 0);
  EXPECT_EQ(memory->CellAt(kX1, kY1).ch, U'c');
  // The cursor is not set again here: "cd" filled columns 5 and 6, so "ef" must follow in 7 and 8.
  // Only four characters are compared because the pattern still stands behind them.
  EXPECT_EQ(textui::RunCommandInWindow("printf ef", kX1, kY1, kX2, kY2, 0x07), 0);
  EXPECT_EQ(InsideRow(*memory, kY1).substr(0, 4), "cdef");
}

// The keys are queued before the command starts, and Enter ends the line that read waits for. stty
// prints rows before columns: 16 - 12 + 1 = 5 and 30 - 5 + 1 = 26, hence "5 26".
TEST_F(RunnerTest, WindowSizesTheTerminalAndPassesTypedKeys) {
  memory->QueueText(U"héllo");
  memory->QueueKeys({textui::NamedKey(textui::KeyCode::kEnter)});
  const int status = textui::RunCommandInWindow("stty size; read line; echo \"got:$line\"", kX1, kY1, kX2, kY2, 0x07);
  EXPECT_EQ(status, 0);
  // The terminal echoes the keys whenever they come, so only the lines' presence is sure.
  std::vector<std::string> rows;
  for (int row = kY1; row <= kY2; ++row) rows.push_back(InsideRow(*memory, row));
  EXPECT_NE(std::find(rows.begin(), rows.end(), "5 26"), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "got:héllo"), rows.end());
}

// A program the command leaves running in a session of its own keeps the
// pseudo-terminal open; the window still ends with the command.
TEST_F(RunnerTest, WindowEndsWithTheCommandThoughABackgroundProgramHoldsTheTerminal) {
  const std::string pidFile = tree_ / "pid.txt";
  const int status = textui::RunCommandInWindow(
      "setsid sleep 1000 & echo $! > " + pidFile + "; echo started", kX1, kY1, kX2, kY2, 0x07);
  // The leading "0" makes an empty file parse as 0 instead of making stol throw; a written id such
  // as 1234 reads as 01234, still decimal. The check for more than 0 must come before the kill,
  // since kill with 0 signals the test's own process group.
  const pid_t background = static_cast<pid_t>(std::stol("0" + testsupport::ReadFile(pidFile)));
  ASSERT_GT(background, 0);
  // Success also shows that the program was still there when the window returned. It is ended
  // before the other checks so that it does not linger for its 1000 seconds.
  EXPECT_EQ(kill(background, SIGKILL), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(InsideRow(*memory, kY1), "started");
}

// The interpreter gets exactly "/C" and the command as one argument, never a shell's splitting.
TEST_F(RunnerTest, InterpreterReceivesSwitchAndCommandUnsplit) {
  // Double blanks, both kinds of quotes, a redirection and a variable would each come out changed
  // if a shell handled the command on its way to the interpreter.
  const std::string command = "true  \"two  blanks\" 'q' >/dev/null; echo $HOME";
  EXPECT_EQ(textui::RunCommand("exit 0"), 0);
  ASSERT_EQ(textui::RunCommandInWindow(command, kX1, kY1, kX2, kY2, 0x07), 0);
  // The script starts args.txt afresh on each run, so this is the window's command and not the
  // earlier "exit 0". An argument split in two would add a line.
  EXPECT_EQ(testsupport::ReadFile(tree_ / "args.txt"), "/C\n" + command + "\n");
}

struct StatusCase {
  const char* command;
  int status;
};

// Joins the fixture with a parameter, so each status case gets its own screen, script and COMSPEC.
class RunnerStatusTest : public RunnerTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RunnerStatusTest, BothRunnersReturnTheInterpretersStatus) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(textui::RunCommand(c.command), c.status) << c.command;
  EXPECT_EQ(textui::RunCommandInWindow(c.command, kX1, kY1, kX2, kY2, 0x07), c.status) << c.command;
}

// In the last case the shell kills itself with SIGTERM, signal 15, and the runners must report 128
// + 15 = 143, as shells do.
INSTANTIATE_TEST_SUITE_P(Statuses, RunnerStatusTest,
                         ::testing::Values(StatusCase{"exit 0", 0}, StatusCase{"exit 7", 7},
                                           StatusCase{"kill -TERM $$", 128 + 15}));

TEST_F(RunnerTest, RunCommandLeavesTheCommandsEffectsAndTheScreen) {
  FillWithPattern();
  const Picture before = textuitest::TakePicture(*memory);
  // The / binds tighter than the +, so the path is joined first and then appended to the command.
  EXPECT_EQ(textui::RunCommand("echo made > " + tree_ / "made.txt"), 0);
  EXPECT_EQ(testsupport::ReadFile(tree_ / "made.txt"), "made\n");
  EXPECT_EQ(textuitest::FirstDifference(before, textuitest::TakePicture(*memory)), "");
}

TEST_F(RunnerTest, MissingInterpreterGives127) {
  // Overrides the fixture's COMSPEC for this body only; it is destroyed before TearDown, so the
  // two guards undo their changes in reverse order. The temporary string may go at once because
  // setenv copies the value.
  ScopedEnvironment missing("COMSPEC", (tree_ / "no-such-interpreter").c_str());
  EXPECT_EQ(textui::RunCommand("exit 0"), 127);
  EXPECT_EQ(textui::RunCommandInWindow("exit 0", kX1, kY1, kX2, kY2, 0x07), 127);
}

// Uses no fixture, so each block sets COMSPEC itself, and the end of the block restores it before
// the next one begins.
TEST(CommandInterpreterTest, ComspecOrTheBundledInterpreterBesideTheProgram) {
  {
    ScopedEnvironment unset("COMSPEC", nullptr);
    EXPECT_EQ(textui::CommandInterpreter(), host::ProgramDirectory() + "/doscmd");
  }
  {
    ScopedEnvironment empty("COMSPEC", "");
    EXPECT_EQ(textui::CommandInterpreter(), host::ProgramDirectory() + "/doscmd");
  }
  {
    ScopedEnvironment host("COMSPEC", "/bin/sh");
    EXPECT_EQ(textui::CommandInterpreter(), "/bin/sh");
  }
  {
    // A DOS path is accepted too and comes back as the host path, without the drive and with
    // forward slashes.
    ScopedEnvironment dos("COMSPEC", "C:\\bin\\sh");
    EXPECT_EQ(textui::CommandInterpreter(), "/bin/sh");
  }
}

}  // namespace
