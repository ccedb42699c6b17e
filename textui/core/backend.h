// What the toolkit asks of a backend: show the cell model, supply keys, and
// step aside while an outside program uses the terminal.
#pragma once

#include <optional>

#include "textui/core/cell.h"
#include "textui/core/key.h"
#include "textui/core/screen_buffer.h"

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
  // Ends in order: shows the last picture and puts the device back. A
  // backend whose picture goes with it (the terminal's alternate screen)
  // writes on the screen it goes back to the text that the last picture
  // holds above its cursor, so what the program said last stays.
  virtual void End(const ScreenBuffer& screen) {
    Present(screen);
    Restore();
  }
  // Pause of the growing effect (the memory backend does not really sleep).
  virtual void Pause(int milliseconds) = 0;
  // Has the device report the mouse's clicks and wheel as keys, or stop
  // that. They stop while an outside program has the device and when it is
  // put back; a device without a mouse ignores this.
  virtual void ReportMouse(bool /*on*/) {}
  // A window is about to cover the screen from topRow down. What an outside
  // program wrote on the device is not in the buffer, so closing the window
  // would put blanks in its place: a backend whose outside programs' output
  // is to stay moves that output up out of those rows first, and returns
  // where the cursor the program left stands now, for the window to put
  // back when it closes. nullopt when there is nothing to keep.
  virtual std::optional<CursorPlace> MakeRoomForWindow(int /*topRow*/) { return std::nullopt; }
};

}  // namespace textui
