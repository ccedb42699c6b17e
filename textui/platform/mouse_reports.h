// Has the terminal report the mouse for the life of the object: a widget
// that answers clicks and the wheel (the menu, the pick, the viewer) waits
// for them with WaitKeyOrMouse. Elsewhere (prompts, message windows,
// outside programs) the mouse is the terminal's own, for selecting text.
#pragma once

namespace textui {

class MouseReports {
 public:
  MouseReports();
  ~MouseReports();
  MouseReports(const MouseReports&) = delete;
  MouseReports& operator=(const MouseReports&) = delete;
};

}  // namespace textui
