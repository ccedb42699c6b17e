// Plain lines on standard output, keys from the terminal. Nothing is
// drawn: the toolkit sends text output and window text as lines.
#include "textui/platform/plain_backend.h"

#include <unistd.h>

#include "host/fd_io.h"
#include "host/shown_name.h"
#include "textui/platform/line_keyboard.h"
#include "textui/platform/terminal_backend.h"

namespace textui {

namespace {

class PlainLineBackend final : public Backend, public PlainLines {
 public:
  // A key is the first byte of a line typed on the terminal (in its normal
  // mode the line comes whole, once Enter is pressed), never standard
  // input, which belongs to the script that runs the program. With no
  // terminal to read, and after the terminal is gone, a window does not
  // wait: the end of input is a key too.
  Key ReadKey(int /*timeoutMs*/) override {
    const std::string line = keyboard_.ReadLine();
    if (line.empty()) return Key{KeyCode::kEndOfInput, 0};
    const auto code = static_cast<unsigned char>(line[0]);
    if (code == '\r' || code == '\n') return Key{KeyCode::kEnter, 0};
    if (code == 0x1B) return Key{KeyCode::kEscape, 0};
    if (code == 0x08 || code == 0x7F) return Key{KeyCode::kBackspace, 0};
    if (code == '\t') return Key{KeyCode::kTab, 0};
    return Key{KeyCode::kChar, code < 0x80 ? char32_t{code} : char32_t{0xFFFD}};
  }
  void Present(const ScreenBuffer& /*screen*/) override {}
  void ForgetPicture() override {}
  void SuspendForChild() override {}
  void ResumeAfterChild() override {}
  void Restore() override {}
  void Pause(int /*milliseconds*/) override {}

  void PrintLine(std::string_view utf8) override {
    std::string line = host::ShownName(utf8);
    line.push_back('\n');
    host::WriteAll(STDOUT_FILENO, line);
  }
  // Standard output goes elsewhere (a file, a pipe): the user who types the
  // key on the terminal would otherwise wait without knowing what for.
  void ShowForKeyWait(const std::vector<std::string>& utf8Rows) override {
    if (!keyboard_.Open() || StandardOutputIsTerminal()) return;
    std::string text;
    for (const std::string& row : utf8Rows) text += host::ShownName(row) + "\r\n";
    keyboard_.Write(text);
  }

 private:
  LineKeyboard keyboard_;
};

}  // namespace

std::shared_ptr<Backend> MakePlainBackend() { return std::make_shared<PlainLineBackend>(); }

}  // namespace textui
