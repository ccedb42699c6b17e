// Plain lines on standard output, keys from standard input. Nothing is
// drawn: the toolkit sends text output and window text as lines.
#include "textui/platform/plain_backend.h"

#include <unistd.h>

#include "host/fd_io.h"
#include "host/shown_name.h"

namespace textui {

namespace {

class PlainLineBackend final : public Backend, public PlainLines {
 public:
  void Present(const ScreenBuffer& /*screen*/) override {}
  // One byte of standard input is one key; end of input (or a read error)
  // is a key too, so a program waiting without a user never hangs.
  Key ReadKey(int /*timeoutMs*/) override {
    if (ended_) return Key{KeyCode::kEndOfInput, 0};
    char byte = 0;
    if (host::ReadSome(STDIN_FILENO, &byte, 1) != 1) {
      ended_ = true;
      return Key{KeyCode::kEndOfInput, 0};
    }
    const auto code = static_cast<unsigned char>(byte);
    if (code == '\r' || code == '\n') return Key{KeyCode::kEnter, 0};
    if (code == 0x1B) return Key{KeyCode::kEscape, 0};
    if (code == 0x08 || code == 0x7F) return Key{KeyCode::kBackspace, 0};
    if (code == '\t') return Key{KeyCode::kTab, 0};
    return Key{KeyCode::kChar, code < 0x80 ? char32_t{code} : char32_t{0xFFFD}};
  }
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
  // Standard output goes elsewhere (a file, a pipe): a user typing the key
  // on a terminal would otherwise wait without knowing what for.
  void ShowForKeyWait(const std::vector<std::string>& utf8Rows) override {
    if (!isatty(STDIN_FILENO)) return;
    std::string text;
    for (const std::string& row : utf8Rows) text += host::ShownName(row) + "\n";
    host::WriteAll(STDERR_FILENO, text);
  }

 private:
  bool ended_ = false;
};

}  // namespace

std::shared_ptr<Backend> MakePlainBackend() { return std::make_shared<PlainLineBackend>(); }

}  // namespace textui
