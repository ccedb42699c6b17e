// The terminal a plain-line backend reads its keys from: the controlling
// terminal (/dev/tty; the console on Windows), never standard input, which
// belongs to the script that runs the program.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace textui {

class LineKeyboard {
 public:
  LineKeyboard();
  ~LineKeyboard();
  LineKeyboard(const LineKeyboard&) = delete;
  LineKeyboard& operator=(const LineKeyboard&) = delete;

  // True while there is a terminal to read (opened on first use).
  bool Open();
  // A line typed there, as UTF-8 (in the terminal's normal mode a line
  // comes whole, once Enter is pressed); empty once the terminal is gone,
  // which then closes.
  std::string ReadLine();
  // Shows text there.
  void Write(std::string_view utf8);

 private:
  struct Device;
  std::unique_ptr<Device> device_;
  bool tried_ = false;
};

}  // namespace textui
