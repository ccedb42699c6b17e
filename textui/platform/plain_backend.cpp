// Plain lines on standard output, keys from the terminal. Nothing is
// drawn: the toolkit sends text output and window text as lines.
#include "textui/platform/plain_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include "host/fd_io.h"
#include "host/shown_name.h"
#include "host/unique_fd.h"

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
    if (!Keyboard()) return Key{KeyCode::kEndOfInput, 0};
    char line[256];
    if (host::ReadSome(keyboard_.get(), line, sizeof line) <= 0) {
      keyboard_.reset();
      return Key{KeyCode::kEndOfInput, 0};
    }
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
    if (!Keyboard() || isatty(STDOUT_FILENO)) return;
    std::string text;
    for (const std::string& row : utf8Rows) text += host::ShownName(row) + "\r\n";
    host::WriteAll(keyboard_.get(), text);
  }

 private:
  // The controlling terminal, opened once; false when there is none.
  bool Keyboard() {
    if (!triedKeyboard_) keyboard_.reset(open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY));
    triedKeyboard_ = true;
    return keyboard_.valid();
  }

  host::UniqueFd keyboard_;
  bool triedKeyboard_ = false;
};

}  // namespace

std::shared_ptr<Backend> MakePlainBackend() { return std::make_shared<PlainLineBackend>(); }

}  // namespace textui
