// Hides the cursor for the life of the object (a screen with nothing to type
// in: a menu, a pick, a viewer), then shows it as it was.
#pragma once

namespace textui {

class HiddenCursor {
 public:
  HiddenCursor();
  ~HiddenCursor();
  HiddenCursor(const HiddenCursor&) = delete;
  HiddenCursor& operator=(const HiddenCursor&) = delete;

 private:
  bool wasVisible_;
};

}  // namespace textui
