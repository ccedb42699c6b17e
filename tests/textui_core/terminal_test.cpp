// The terminal backend on a real pseudo-terminal: what it sends, fed to
// libvterm, must give the glyphs and colours that the memory backend holds
// for the same drawing; keys arrive decoded in raw mode; an ending signal
// puts the terminal back; a terminal too small is refused untouched.
#include <poll.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <vterm.h>

#include "tests/support/run_program.h"
#include "tests/textui_core/pty_session.h"
#include "tests/textui_core/sample_screen.h"
#include "textui/core/memory_backend.h"
#include "textui/core/screen_buffer.h"
#include "textui/core/terminal_painter.h"
#include "textui/platform/terminal_signals.h"
#include "textui/platform/toolkit.h"

namespace {

using namespace textui;
using textuitest::PtySession;

// DOS colour order to ANSI colour order.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A libvterm screen fed with a session's output.
class VirtualTerminal {
 public:
  VirtualTerminal(int columns, int rows, const std::string& bytes) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
    Feed(bytes);
  }
  ~VirtualTerminal() { vterm_free(vt_); }
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  // The parser's state stays in vt_ between calls, so output may be fed in pieces, even when an
  // escape sequence is cut in two.
  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  void Resize(int columns, int rows) { vterm_set_size(vt_, rows, columns); }

  VTermScreenCell CellAt(int column, int row) const {  // 1-based
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  // What the terminal answered the program (a cursor report, for one).
  std::string Answers() {
    std::string answers(vterm_output_get_buffer_current(vt_), '\0');
    answers.resize(vterm_output_read(vt_, answers.data(), answers.size()));
    return answers;
  }
  VTermPos Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
    return position;
  }
  std::string RowText(int row, int columns) const {
    std::u32string text;
    for (int column = 1; column <= columns; ++column) {
      const char32_t ch = CellAt(column, row).chars[0];
      text.push_back(ch == 0 ? U' ' : ch);  // a cell never written holds no character
    }
    return EncodeUtf8(text);
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// The colour a cell shows for a DOS colour, in words for failure messages.
std::string Colour(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return "default";
  if (VTERM_COLOR_IS_INDEXED(&colour)) return "index " + std::to_string(colour.indexed.idx);
  if (VTERM_COLOR_IS_RGB(&colour)) {
    return "rgb " + std::to_string(colour.rgb.red) + "," + std::to_string(colour.rgb.green) + "," +
           std::to_string(colour.rgb.blue);
  }
  return "unknown";
}

std::string Expected(int dosColour, Palette palette) {
  if (palette == Palette::kMonochrome) return "default";
  if (palette == Palette::kAnsi16) return "index " + std::to_string(kAnsiOfDos[dosColour & 7] + (dosColour & 8));
  // The VGA palette: a colour bit gives 0xAA, brightness adds 0x55; brown
  // (dark yellow) has its green halved.
  const int bright = dosColour & 8 ? 0x55 : 0;
  const int red = (dosColour & 4 ? 0xAA : 0) + bright;
  const int green = (dosColour == 6 ? 0x55 : dosColour & 2 ? 0xAA : 0) + bright;
  const int blue = (dosColour & 1 ? 0xAA : 0) + bright;
  return "rgb " + std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue);
}

// Each cell of the terminal against the memory backend's cell for the
// same drawing: glyph, colours (or, in monochrome, bold and reverse), blink.
void ExpectPicture(const VirtualTerminal& terminal, int rows, Palette palette) {
  auto memory = MakeMemoryBackend();
  StartToolkitOn(memory->AsBackend());
  textuitest::DrawSampleScreen();
  Refresh();
  const int shownRows = std::min(rows, kScreenRows);
  for (int row = 1; row <= shownRows; ++row) {
    EXPECT_EQ(terminal.RowText(row, kScreenColumns), memory->RowText(row)) << "row " << row;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell want = memory->CellAt(column, row);
      const VTermScreenCell got = terminal.CellAt(column, row);
      SCOPED_TRACE("cell (" + std::to_string(column) + "," + std::to_string(row) + ") attribute " +
                   std::to_string(want.attr));
      EXPECT_EQ(Colour(got.fg), Expected(want.attr & 0x0F, palette));
      EXPECT_EQ(Colour(got.bg), Expected((want.attr >> 4) & 0x07, palette));
      EXPECT_EQ(got.attrs.blink != 0, (want.attr & 0x80) != 0);
      if (palette == Palette::kMonochrome) {
        const Attr mono = MonochromeAttr(want.attr);
        EXPECT_EQ(got.attrs.bold != 0, (mono & 0x0F) == 0x0F);
        EXPECT_EQ(got.attrs.reverse != 0, (mono & 0x70) == 0x70);
      }
      if (::testing::Test::HasFailure()) return;  // one broken cell is enough to read
    }
  }
  StopToolkit();
}

struct DrawCase {
  const char* mode;  // the probe's
  int columns, rows;
  PtySession::Environment environment;
  Palette palette;
};

class TerminalDrawing : public ::testing::TestWithParam<DrawCase> {};

// The picture is drawn on the terminal's alternate screen in trovex's mode,
// taken before anything is drawn and left at the end; on the normal screen,
// where it stays, in the others.
TEST_P(TerminalDrawing, ShowsWhatTheMemoryBackendHolds) {
  const DrawCase& c = GetParam();
  PtySession session({testsupport::TestBinPath("textui_probe"), c.mode}, c.columns, c.rows, c.environment);
  const int status = session.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const std::string& output = session.output();
  const bool alternate = std::string_view(c.mode).ends_with("-alternate");
  std::size_t pictureEnd = output.size();
  if (alternate) {
    EXPECT_EQ(output.rfind("\x1B[?1049h", 0), 0u) << "the alternate screen before anything is drawn";
    pictureEnd = output.rfind("\x1B[?1049l");
    ASSERT_NE(pictureEnd, std::string::npos) << "the alternate screen is left";
    EXPECT_EQ(output.find("\x1B[?1049"), 0u) << "taken and left once";
    EXPECT_EQ(output.find("\x1B[?1049", 1), pictureEnd) << "taken and left once";
  } else {
    EXPECT_EQ(output.find("\x1B[?1049"), std::string::npos) << "the alternate screen is not used";
  }
  const VirtualTerminal terminal(c.columns, c.rows, output.substr(0, pictureEnd));
  ExpectPicture(terminal, c.rows, c.palette);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalDrawing,
    ::testing::Values(DrawCase{"draw", 80, 25, {}, Palette::kAnsi16},
                      DrawCase{"draw", 80, 25, {{"COLORTERM", "truecolor"}}, Palette::kTrueColour},
                      DrawCase{"draw", 80, 24, {}, Palette::kAnsi16},
                      DrawCase{"draw", 100, 30, {{"COLORTERM", "24bit"}}, Palette::kTrueColour},
                      DrawCase{"draw-alternate", 80, 25, {}, Palette::kAnsi16},
                      DrawCase{"draw", 80, 25, {{"NO_COLOR", "1"}, {"COLORTERM", "truecolor"}}, Palette::kMonochrome},
                      DrawCase{"draw", 80, 25, {{"NO_COLOR", ""}}, Palette::kAnsi16}));

// As trovex ends: the shell's screen comes back as it was, and the last
// words of the cleared picture (the rows above its cursor) are written on
// it after the shell's line, where they stay; nothing else of the picture.
TEST(TerminalEnd, TheAlternateScreenGoesAndTheLastWordsStay) {
  PtySession session({testsupport::TestBinPath("textui_probe"), "goodbye-alternate"}, 80, 24);
  const int status = session.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const VirtualTerminal terminal(80, 24, session.output());
  const char* const rows[] = {"the shell's line", "Last words,", "", "and more."};
  for (int row = 1; row <= 24; ++row) {
    std::string want = row <= 4 ? rows[row - 1] : "";
    want.resize(80, ' ');
    EXPECT_EQ(terminal.RowText(row, 80), want) << "row " << row;
  }
  EXPECT_EQ(terminal.Cursor().row, 3);  // 0-based: after "and more."
  EXPECT_EQ(terminal.Cursor().col, 9);
  EXPECT_EQ(Colour(terminal.CellAt(1, 2).fg), "default") << "written in the terminal's own colours";
  EXPECT_TRUE(session.Modes().c_lflag & ICANON);
}

// Smaller than 80 x 24, or a dumb terminal, that can't place its cursor.
TEST(TerminalStart, RefusesATerminalTooSmallOrDumbWithoutTouchingIt) {
  struct Case {
    int columns, rows;
    PtySession::Environment environment;
    int status;
  } cases[] = {{79, 25, {}, 3}, {80, 23, {}, 3}, {80, 25, {{"TERM", "dumb"}}, 4}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.columns) + "x" + std::to_string(c.rows);
    PtySession session({testsupport::TestBinPath("textui_probe"), "draw"}, c.columns, c.rows, c.environment);
    const int status = session.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << what << " status " << status;
    EXPECT_EQ(session.output(), "") << what;
    EXPECT_TRUE(session.Modes().c_lflag & ICANON) << what;
  }
}

TEST(TerminalAfterOutsideProgram, CellsDrawnAfterwardsAreSentAndTheRestStays) {
  PtySession session({testsupport::TestBinPath("textui_probe"), "child"}, 80, 25);
  const int status = session.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const VirtualTerminal terminal(80, 25, session.output());
  // The six blanks after the word belong to the check: they show that the rest of this stretch is
  // clear as well.
  EXPECT_EQ(terminal.RowText(1, 12), "before      ") << "redrawn though the buffer held the same text";
  EXPECT_EQ(terminal.RowText(5, 14), "child output  ") << "what the outside program left stays";
  // 0-based, so this is the first column of screen row 2.
  EXPECT_EQ(terminal.Cursor().row, 1);
  EXPECT_EQ(terminal.Cursor().col, 0);
}

TEST(TerminalAfterOutsideProgram, CursorStaysWhereTheProgramLeftItWhenNothingIsDrawn) {
  PtySession session({testsupport::TestBinPath("textui_probe"), "child-quiet"}, 80, 25);
  const int status = session.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const VirtualTerminal terminal(80, 25, session.output());
  EXPECT_EQ(terminal.RowText(1, 6), "XXXXXX");
  EXPECT_EQ(terminal.RowText(5, 12), "child output");
  // 0-based: screen row 5, just after the twelve characters of "child output".
  EXPECT_EQ(terminal.Cursor().row, 4);
  EXPECT_EQ(terminal.Cursor().col, 12);
}

TEST(TerminalAfterOutsideProgram, AWindowClosedBeforeTheScreenIsTakenBackLeavesNoTrace) {
  PtySession session({testsupport::TestBinPath("textui_probe"), "child-window"}, 80, 25);
  const int status = session.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const VirtualTerminal terminal(80, 25, session.output());
  EXPECT_EQ(terminal.RowText(5, 12), "child output") << "untouched by the window";
  for (int row = 11; row <= 13; ++row) EXPECT_EQ(terminal.RowText(row, 80), std::string(80, ' ')) << "row " << row;
}

// As trovexcl opens a window after an outside program's output: the
// terminal, asked where its cursor is, answers; the output is scrolled up
// out of the window's rows (rows 11 to 13), none of it covered: the row
// the cursor stands on (after the last line) comes above them. Once the
// window closes the cursor is back there.
TEST(TerminalAfterOutsideProgram, WindowOverOutputThatStaysMovesItUpAndPutsTheCursorBack) {
  PtySession session({testsupport::TestBinPath("textui_probe"), "kept-output"}, 80, 24);
  ASSERT_TRUE(session.ReadUntil("\x1B[6n"));
  VirtualTerminal terminal(80, 24, session.output());
  std::size_t fed = session.output().size();
  session.Type(terminal.Answers());
  ASSERT_TRUE(session.ReadUntil("Hit any key", fed));
  session.Type(" ");
  const int status = session.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  terminal.Feed(std::string_view(session.output()).substr(fed));
  for (int row = 1; row <= 9; ++row) {
    std::string want = "output line " + std::to_string(row + 11);
    want.resize(80, ' ');
    EXPECT_EQ(terminal.RowText(row, 80), want) << "row " << row;
  }
  for (int row = 10; row <= 23; ++row) EXPECT_EQ(terminal.RowText(row, 80), std::string(80, ' ')) << "row " << row;
  EXPECT_EQ(terminal.Cursor().row, 9);  // 0-based: row 10, below the last line
  EXPECT_EQ(terminal.Cursor().col, 0);
}

// A terminal that does not say where its cursor is in time: after a bounded
// wait the window comes all the same, over the output as it stands, and an
// answer that comes late is no key that would close it.
TEST(TerminalAfterOutsideProgram, WindowOverOutputComesWhenTheTerminalDoesNotAnswerInTime) {
  PtySession session({testsupport::TestBinPath("textui_probe"), "kept-output"}, 80, 24);
  ASSERT_TRUE(session.ReadUntil("Hit any key"));
  session.Type("\x1B[21;1Rq");
  const int status = session.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const VirtualTerminal terminal(80, 24, session.output());
  EXPECT_EQ(terminal.RowText(1, 13), "output line 1") << "nothing moved";
  EXPECT_EQ(terminal.RowText(24, 13), "key: Char 113");
}

// The sample screen as the memory backend holds it, row by row.
std::vector<std::string> SampleRows() {
  // Starts and stops the toolkit in the test's own process, so it must not be called while a test
  // has the toolkit running on another backend.
  auto memory = MakeMemoryBackend();
  StartToolkitOn(memory->AsBackend());
  textuitest::DrawSampleScreen();
  Refresh();
  std::vector<std::string> rows;
  for (int row = 1; row <= kScreenRows; ++row) rows.push_back(memory->RowText(row));
  StopToolkit();
  return rows;
}

// Resized below 80 x 24 the terminal shows a notice alone and keys typed
// then are dropped (with a bell); grown again it shows the whole picture, nothing of
// before. libvterm is resized at the point of the output where the
// terminal was.
TEST(TerminalResize, NoticeWhileTooSmallThenTheWholePictureAgain) {
  const std::string notice = "Please make the terminal at least 80 columns wide and 24 rows high.";
  PtySession session({testsupport::TestBinPath("textui_probe"), "resize"}, 120, 40);
  // The first picture must have arrived before the first resize, or its bytes would be mixed with
  // those sent for the smaller size.
  ASSERT_TRUE(session.ReadUntil("row 25 is kept in the buffer"));
  VirtualTerminal terminal(120, 40, "");
  // Marks how much of the session's output the virtual terminal has seen. feedUpTo passes on only
  // the part after it, so no byte is fed twice.
  std::size_t fed = 0;
  auto feedUpTo = [&](std::size_t end) {
    terminal.Feed(std::string_view(session.output()).substr(fed, end - fed));
    fed = end;
  };
  for (const auto& [columns, rows] : {std::pair{70, 20}, std::pair{79, 25}}) {
    SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
    // The offset splits the output at the resize. It also makes ReadUntil look for a fresh notice,
    // as on the second round the one from the first is still in the output.
    const std::size_t before = session.output().size();
    session.Resize(columns, rows);
    ASSERT_TRUE(session.ReadUntil(notice.substr(0, columns), before));
    // The order matters: bytes sent for the old size are fed first, then libvterm is resized, then
    // the rest is fed. Feeding everything at one size would wrap and place the text differently
    // from a real terminal.
    feedUpTo(before);
    terminal.Resize(columns, rows);
    feedUpTo(session.output().size());
    std::string shown = notice.substr(0, columns);
    // The notice has 67 characters and fits both widths, so it is padded with blanks to the full
    // row that RowText returns.
    shown.resize(columns, ' ');
    EXPECT_EQ(terminal.RowText(1, columns), shown);
    for (int row = 2; row <= rows; ++row) EXPECT_EQ(terminal.RowText(row, columns), std::string(columns, ' ')) << row;
  }
  const std::size_t typed = session.output().size();
  session.Type("x");
  // Waiting for the bell makes sure that the x was taken while the terminal was still too small.
  // Growing the terminal sooner could let it through as an ordinary key.
  ASSERT_TRUE(session.ReadUntil("\a", typed)) << "a key typed blind is dropped with a bell";
  const std::size_t before = session.output().size();
  session.Resize(80, 24);
  session.Type("q");
  const int status = session.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << ": a key typed blind arrived";
  feedUpTo(before);
  terminal.Resize(80, 24);
  feedUpTo(session.output().size());
  const std::vector<std::string> want = SampleRows();
  // The terminal now has 24 rows, so the last of the sample rows is not compared.
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(terminal.RowText(row, 80), want[row - 1]) << "row " << row;
}

TEST(TerminalKeys, ArriveDecodedInRawMode) {
  PtySession session({testsupport::TestBinPath("textui_probe"), "keys"}, 80, 25);
  ASSERT_TRUE(session.ReadUntil("ready"));
  // Arrows in both encodings, Ctrl-S and Ctrl-Q (flow control is off), a
  // VT220 Delete, CR as Enter, DEL as Backspace, UTF-8, Esc before a letter
  // (Alt with it).
  session.Type("\x1B[A\x1BOB\x13\x11\x1B[3~\r\x7F\xC3\xA9\x1Btq");
  const int status = session.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const VirtualTerminal terminal(80, 25, session.output());
  const char* const lines[] = {"ready", "Up", "Down", "Char 19", "Char 17", "Delete", "Enter",
                               "Backspace", "Char 233", "Alt+Char 116", "Char 113"};
  for (int row = 1; row <= 11; ++row) {
    std::string want = lines[row - 1];
    want.resize(80, ' ');
    EXPECT_EQ(terminal.RowText(row, 80), want) << "row " << row;
  }
  EXPECT_TRUE(session.Modes().c_lflag & ICANON) << "cooked mode is back";
}

// While a widget answers the mouse the terminal reports it (xterm's button
// reports in the SGR form); an outside program run meanwhile and the
// shell afterwards get the terminal without.
TEST(TerminalMouse, ReportedForTheWidgetNeverForAnOutsideProgram) {
  constexpr std::string_view kOn = "\x1B[?1000h\x1B[?1006h", kOff = "\x1B[?1006l\x1B[?1000l";
  PtySession session({testsupport::TestBinPath("textui_probe"), "mouse"}, 80, 25);
  ASSERT_TRUE(session.ReadUntil(std::string(kOn)));
  session.Type("\x1B[<0;5;7M\x1B[<0;5;7m\x1B[<65;5;7M");
  ASSERT_TRUE(session.ReadUntil("WheelDown"));
  session.Type("c");
  ASSERT_TRUE(session.ReadUntil("child output"));
  session.Type("q");
  const int status = session.Finish();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  const std::string& output = session.output();
  const std::size_t child = output.find("child output");
  ASSERT_NE(child, std::string::npos);
  const std::size_t offForChild = output.rfind(kOff, child);
  EXPECT_TRUE(offForChild != std::string::npos && offForChild > output.find(kOn)) << "off for the outside program";
  EXPECT_NE(output.find(kOn, child), std::string::npos) << "on again after it";
  EXPECT_GT(output.rfind(kOff), output.rfind(kOn)) << "off at the end";
  const VirtualTerminal terminal(80, 25, output);
  EXPECT_EQ(terminal.RowText(2, 14), "MouseClick 5,7") << "the release is no key";
  EXPECT_EQ(terminal.RowText(3, 13), "WheelDown 5,7");
}

TEST(TerminalSignals, EndingSignalPutsTheTerminalBackThenEndsTheProgram) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    PtySession session({testsupport::TestBinPath("textui_probe"), "keys"}, 80, 25);
    ASSERT_TRUE(session.ReadUntil("ready"));
    // Makes sure the mode really was changed; otherwise finding canonical mode at the end would
    // prove nothing.
    ASSERT_FALSE(session.Modes().c_lflag & ICANON) << "raw mode while running";
    session.Signal(signal);
    const int status = session.Finish();
    // The program must die of the signal itself and not exit with a status of its own, so that
    // whoever started it sees the true cause.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << " status " << status;
    const termios modes = session.Modes();
    EXPECT_TRUE((modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG)) << signal;
    EXPECT_TRUE(modes.c_iflag & IXON) << signal;
    // Only output from "ready" on is searched, so the same sequences sent while starting up cannot
    // satisfy the checks.
    const std::string tail = session.output().substr(session.output().find("ready"));
    EXPECT_NE(tail.find("\x1B[?25h"), std::string::npos) << "cursor shown again, signal " << signal;
    EXPECT_NE(tail.find("\x1B[?7h"), std::string::npos) << "line wrap back on, signal " << signal;
  }
}

// The shell's prompt then comes on a line of its own below the picture,
// not inside a window: on the row after it, or on the last row once the
// picture has moved up by one.
TEST(TerminalSignals, EndingSignalLeavesTheCursorBelowThePicture) {
  // The expected rows are 0-based. With 30 rows the cursor stands on screen row 26, just below the
  // 25-row picture; with 25 rows there is none below, so it stands on row 25, the last.
  for (const auto& [rows, cursorRow] : {std::pair{30, 25}, std::pair{25, 24}}) {
    PtySession session({testsupport::TestBinPath("textui_probe"), "resize"}, 80, rows);
    ASSERT_TRUE(session.ReadUntil("row 25 is kept in the buffer"));
    session.Signal(SIGTERM);
    session.Finish();
    const VirtualTerminal terminal(80, rows, session.output());
    EXPECT_EQ(terminal.Cursor().row, cursorRow) << rows << " rows";  // 0-based
    EXPECT_EQ(terminal.Cursor().col, 0) << rows << " rows";
  }
}

// The ending signals and the resizes share one self-pipe. Looking for a
// resize, or forgetting a Ctrl-C, leaves a signal's wake-up in the pipe for
// the wait that polls it: taken away, a SIGTERM that came between the
// looking and the waiting would never end that wait. Run in a child of its
// own (a death test), which the signals' state may not outlive.
TEST(TerminalSignalsDeathTest, OnlyThePollerEmptiesTheSelfPipe) {
  for (const auto& [signal, stays] : {std::pair{SIGTERM, true}, std::pair{SIGINT, false}}) {
    SCOPED_TRACE(signal);
    auto run = [signal = signal, stays = stays] {
      auto fail = [](const char* why) {
        std::fputs(why, stderr);
        std::_Exit(1);
      };
      if (!textui::CatchEndingSignals() || !textui::CatchResizes()) fail("no self-pipe");
      std::raise(signal);  // noted: pending, and a byte in the pipe
      textui::TakeResize();
      textui::ForgetKeyboardInterrupt();
      pollfd wake{textui::SignalWakeFd(), POLLIN, 0};
      if (poll(&wake, 1, 0) != 1) fail("the wake-up was taken away");
      if ((textui::PendingSignal() == signal) != stays) fail("a SIGTERM is forgotten, or a Ctrl-C kept");
      textui::TakeWakeUps();
      if (poll(&wake, 1, 0) != 0) fail("the poller did not empty the pipe");
      std::_Exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
  }
}

// A fatal error while the picture is up: the terminal is put back first
// (modes, line wrap, cursor, the normal screen), then the report is
// written, so it shows on the screen that stays, alternate screen or not.
TEST(TerminalSignals, FatalRunTimeErrorPutsTheTerminalBackBeforeTheReport) {
  for (const char* mode : {"fatal", "fatal-alternate"}) {
    SCOPED_TRACE(mode);
    PtySession session({testsupport::TestBinPath("textui_probe"), mode}, 80, 25);
    const int status = session.Finish();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << "status " << status;
    const std::string& output = session.output();
    const std::size_t report = output.find("Runtime error 5: ");
    ASSERT_NE(report, std::string::npos);
    const std::size_t wrapBack = output.rfind("\x1B[?7h", report);
    EXPECT_TRUE(wrapBack != std::string::npos && wrapBack > output.find("ready")) << "put back before the report";
    const std::size_t cursorShown = output.rfind("\x1B[0m\x1B[?25h", wrapBack);
    EXPECT_TRUE(cursorShown != std::string::npos && cursorShown > output.find("ready")) << "cursor shown";
    const VirtualTerminal terminal(80, 25, output);
    int reportRow = 0;
    for (int row = 1; row <= 25; ++row) {
      if (terminal.RowText(row, 80).rfind("Runtime error 5: ", 0) == 0) reportRow = row;
    }
    EXPECT_NE(reportRow, 0) << "the report is on the screen that stays";
    EXPECT_TRUE(session.Modes().c_lflag & ICANON);
  }
}

}  // namespace
