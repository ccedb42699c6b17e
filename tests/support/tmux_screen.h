// A real terminal for end-to-end runs: a detached tmux session of a given
// size on a private socket, with keys sent in and the screen read back.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class TmuxScreen {
 public:
  // Starts the shell command line in a session of columns x rows whose
  // socket lies in socketDirectory. The screen stays after the command ends.
  TmuxScreen(const std::string& socketDirectory, const std::string& shellCommand, int columns = 80, int rows = 24);
  ~TmuxScreen();
  TmuxScreen(const TmuxScreen&) = delete;
  TmuxScreen& operator=(const TmuxScreen&) = delete;

  bool Started() const { return started_; }
  // What tmux said when it could not start.
  const std::string& StartErrors() const { return startErrors_; }
  // Key names as tmux knows them ("Enter", "Escape", "Right") or single characters.
  void Press(const std::string& key);
  // Text typed literally.
  void Type(const std::string& text);
  // Bytes as the terminal would send them (a mouse report, for one).
  void SendBytes(const std::string& bytes);
  // Gives the terminal a new size, as a user dragging its window would.
  void Resize(int columns, int rows);
  // The visible screen, one line per row.
  std::string Capture() const;
  // The same with the SGR sequences of the cells' attributes in it.
  std::string CaptureWithAttributes() const;
  bool CursorHidden() const;
  // The program shows the terminal's alternate screen.
  bool AlternateScreen() const;
  // The program asked for xterm's mouse button reports in the SGR form.
  bool MouseReported() const;
  // Polls until done(screen) holds; false when it still does not after a
  // long while (a minute), which only a hung program takes.
  bool WaitUntil(const std::function<bool(const std::string& screen)>& done, std::string* last = nullptr) const;

 private:
  std::string Tmux(const std::vector<std::string>& arguments) const;
  // The value of one of tmux's formats for the pane ("cursor_flag").
  std::string Flag(const std::string& name) const;

  std::string socket_;
  bool started_ = false;
  std::string startErrors_;
};

}  // namespace testsupport
