// Mouse reports on while any MouseReports lives, off once the last one ends.
#include "textui/platform/mouse_reports.h"

#include "textui/platform/toolkit_state.h"

namespace textui {

MouseReports::MouseReports() {
  if (Toolkit().mouseReportScopes++ == 0) TheBackend().ReportMouse(true);
}

MouseReports::~MouseReports() {
  // A toolkit started again meanwhile counts from nothing.
  int& scopes = Toolkit().mouseReportScopes;
  if (scopes > 0 && --scopes == 0) TheBackend().ReportMouse(false);
}

}  // namespace textui
