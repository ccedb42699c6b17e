// What the toolkit asks of a backend: show the cell model, supply keys, and
// step aside while an outside program uses the terminal.
#pragma once

#include <string>
#include <vector>

#include "textui/screen.h"
#include "textui/screen_buffer.h"

namespace textui {

class Backend {
 public:
  virtual ~Backend() = default;

  // Shows the screen: sends what changed since the last call (the first call
  // sends everything; after ResumeAfterChild or ForgetPicture, every cell
  // drawn since, changed or not).
  virtual void Present(const ScreenBuffer& screen) = 0;
  // Waits up to timeoutMs for a key (-1: forever); kNone when none came.
  virtual Key ReadKey(int timeoutMs) = 0;
  // The picture on the device can no longer be trusted (an outside program
  // drew on it): cells drawn after this, or since the last Present, are sent
  // whether or not they changed, the others keep what the device shows, and the cursor stays where the
  // program left it until the toolkit draws or moves it.
  virtual void ForgetPicture() = 0;
  // Hands the terminal to an outside program (normal mode, cursor shown),
  // and takes it back afterwards (raw mode; the picture is forgotten).
  virtual void SuspendForChild() = 0;
  virtual void ResumeAfterChild() = 0;
  // Puts the device back as it was found.
  virtual void Restore() = 0;
  // Plain-line backend: windows print their text as lines, nothing is drawn.
  virtual bool IsPlain() const { return false; }
  // Plain-line backend: writes one line of text to standard output.
  virtual void PrintLine(std::string_view /*utf8*/) {}
  // Plain-line backend, before a key is awaited: the text of the window that
  // waits, for a user who types the key but can't see standard output.
  virtual void ShowForKeyWait(const std::vector<std::string>& /*utf8Rows*/) {}
  // Memory backend: true once after FailNextAllocation was called.
  virtual bool TakeAllocationFailure() { return false; }
  // Pause of the growing effect (the memory backend does not really sleep).
  virtual void Pause(int milliseconds) = 0;
};

// The backend the toolkit was started on.
Backend& TheBackend();

}  // namespace textui
