// A fixture for driving trovex's menu and operations in-process on the
// toolkit's memory backend, in a temporary directory, with the bundled tools
// of build/bin as the interpreter and along PATH.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/temp_tree.h"
#include "textui/core/cell.h"
#include "textui/core/key.h"
#include "textui/core/memory_backend.h"

namespace trovextest {

class TrovexScreen : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The next time a key is awaited, look runs first (the screen is then as
  // the waiting program shows it).
  void Expect(std::function<void()> look);
  // The key delivered at the next wait (after the looks queued before it).
  void Press(textui::Key key);
  void Press(char32_t ch) { Press(textui::CharKey(ch)); }
  void Press(textui::KeyCode code) { Press(textui::NamedKey(code)); }
  // Each character as one key, then Enter.
  void Enter(std::u32string_view text);
  // True when every queued look and key was used.
  bool ScriptUsed() const { return script_.empty(); }

  // Screen text: count characters of a row from a column (1-based), and a
  // whole row without its trailing blanks.
  std::string Text(int column, int row, int count) const;
  std::string Row(int row) const;
  textui::Attr AttrAt(int column, int row) const;
  char32_t CharAt(int column, int row) const;
  // The window frame with these corners and this header is on the screen,
  // with the toolkit's frame characters and the header centred.
  void ExpectFrame(int x1, int y1, int x2, int y2, std::string_view header, textui::Attr frameAttr,
                   textui::Attr headerAttr) const;

  // Every file below the tree's directory relative, with its content.
  std::map<std::string, std::string> Files(const std::string& relative) const;

  // Sets or clears an environment variable for this test only.
  void SetEnv(const std::string& name, std::optional<std::string> value);

  testsupport::TempTree tree_;
  std::shared_ptr<textui::MemoryBackend> memory_;

 private:
  struct Step {
    std::function<void()> look;  // empty for a key
    textui::Key key;
  };
  textui::Key NextKey();

  std::deque<Step> script_;
  int unscriptedWaits_ = 0;
  std::string startDirectory_;
  std::map<std::string, std::optional<std::string>> savedEnv_;
};

}  // namespace trovextest
