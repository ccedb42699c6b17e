// The in-process fixture: memory screen, scripted keys, a temporary working
// directory and the bundled tools.
#include "tests/interactive/trovex_screen.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/run_program.h"
#include "textui/core/screen_buffer.h"
#include "textui/platform/toolkit.h"

namespace fs = std::filesystem;

namespace trovextest {

namespace {

// A program that waits for keys long after its script ended is stuck in a loop.
constexpr int kMaxUnscriptedWaits = 200;

}  // namespace

// Prepares the process in the order TearDown needs to undo it: the start directory is noted before
// chdir leaves it, and each variable goes through SetEnv, which remembers the old value. The
// toolkit starts last, once the key source is in place.
void TrovexScreen::SetUp() {
  startDirectory_ = fs::current_path().string();
  ASSERT_EQ(chdir(tree_.path().c_str()), 0);
  // pop_back drops the last character of the path, so that what remains can stand as a directory
  // entry in PATH.
  std::string bin = testsupport::BinPath("");
  bin.pop_back();
  SetEnv("COMSPEC", testsupport::BinPath("doscmd"));
  const char* path = std::getenv("PATH");
  SetEnv("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
  // Cleared rather than set, so a value in the caller's environment cannot reach the tests.
  SetEnv("TROVEX_FREE_BYTES", std::nullopt);
  memory_ = textui::MakeMemoryBackend();
  memory_->SetKeySource([this](textui::MemoryBackend&) { return NextKey(); });
  textui::StartToolkitOn(memory_->AsBackend());
}

void TrovexScreen::TearDown() {
  textui::StopToolkit();
  // EXPECT and not ASSERT: an ASSERT would return here on failure and leave the environment
  // unrestored for the next test.
  EXPECT_EQ(chdir(startDirectory_.c_str()), 0);
  for (const auto& [name, value] : savedEnv_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

void TrovexScreen::SetEnv(const std::string& name, std::optional<std::string> value) {
  // Only the first call for a name saves the old value. SetUp already sets PATH, so a test that
  // sets it again still gets back the value from before SetUp.
  if (!savedEnv_.count(name)) {
    const char* old = std::getenv(name.c_str());
    savedEnv_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value) setenv(name.c_str(), value->c_str(), 1);
  else unsetenv(name.c_str());
}

// A step with a look is told from a key step by the function being non-empty, so an empty function
// passed here would be delivered as a default key.
void TrovexScreen::Expect(std::function<void()> look) { script_.push_back({std::move(look), {}}); }
void TrovexScreen::Press(textui::Key key) { script_.push_back({{}, key}); }

void TrovexScreen::Enter(std::u32string_view text) {
  for (char32_t ch : text) Press(ch);
  Press(textui::KeyCode::kEnter);
}

// Called by the memory backend whenever the program waits for a key. Looks at the front of the
// script all run within the same wait, then one key is taken.
textui::Key TrovexScreen::NextKey() {
  while (!script_.empty() && script_.front().look) {
    // The look is moved out and its step removed before the call, so a look may itself queue
    // further steps without disturbing the one being run.
    auto look = std::move(script_.front().look);
    script_.pop_front();
    look();
  }
  if (script_.empty()) {
    // Esc leaves every prompt, window and the menu, so a test whose script
    // ran short still ends.
    if (++unscriptedWaits_ > kMaxUnscriptedWaits) {
      // The count covers the whole test and is not reset by scripted keys: 200 waits are answered
      // with Esc and the 201st aborts, which ends the whole test program.
      ADD_FAILURE() << "still waiting for keys long after the script ended";
      std::abort();
    }
    return textui::NamedKey(textui::KeyCode::kEscape);
  }
  textui::Key key = script_.front().key;
  script_.pop_front();
  return key;
}

std::string TrovexScreen::Text(int column, int row, int count) const {
  // Decoded first so that column and count mean characters; a frame character such as U'╒' takes
  // three bytes in UTF-8.
  std::u32string line = textui::DecodeUtf8(memory_->RowText(row));
  return textui::EncodeUtf8(line.substr(column - 1, count));
}

std::string TrovexScreen::Row(int row) const {
  std::string text = memory_->RowText(row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

textui::Attr TrovexScreen::AttrAt(int column, int row) const { return memory_->CellAt(column, row).attr; }
char32_t TrovexScreen::CharAt(int column, int row) const { return memory_->CellAt(column, row).ch; }

void TrovexScreen::ExpectFrame(int x1, int y1, int x2, int y2, std::string_view header, textui::Attr frameAttr,
                               textui::Attr headerAttr) const {
  EXPECT_EQ(CharAt(x1, y1), U'╒') << header;
  EXPECT_EQ(CharAt(x2, y1), U'╕') << header;
  EXPECT_EQ(CharAt(x1, y2), U'╘') << header;
  EXPECT_EQ(CharAt(x2, y2), U'╛') << header;
  EXPECT_EQ(CharAt(x1, y1 + 1), U'│') << header;
  EXPECT_EQ(CharAt(x2, y1 + 1), U'│') << header;
  EXPECT_EQ(AttrAt(x1, y2), frameAttr) << header;
  int length = static_cast<int>(textui::DecodeUtf8(header).size());
  // An odd spare column goes to the right of the header: with corners at 1 and 80 and 11
  // characters, 69 columns are spare, 34 go left and the header starts at column 35.
  int start = x1 + (x2 - x1 + 1 - length) / 2;
  EXPECT_EQ(Text(start, y1, length), header);
  EXPECT_EQ(AttrAt(start, y1), headerAttr) << header;
}

// Paths are relative to the given directory, so maps taken from different places can be compared.
// Directories are left out, and a missing top directory throws.
std::map<std::string, std::string> TrovexScreen::Files(const std::string& relative) const {
  std::map<std::string, std::string> files;
  fs::path top = tree_ / relative;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), top).string()] = testsupport::ReadFile(entry.path().string());
    }
  }
  return files;
}

}  // namespace trovextest
