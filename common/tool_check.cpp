// The start-up check for the outside tools, shared by both programs.
#include "common/tool_check.h"

#include <cstdlib>

#include "host/environment.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/text_output.h"

namespace common {

void CheckOutsideTools() {
  // Every lookup is made, even after one has failed.
  bool allFound = true;
  for (const char* tool : {"PKZIP.EXE", "PKUNZIP.EXE", "LIST.COM"}) {
    if (!host::FindOnPath(tool)) allFound = false;
  }
  if (allFound) return;
  textui::ClearScreen();
  textui::WriteLine("***Error*** Necessary files not found!");
  textui::WriteLine("Please make sure PKZIP.EXE, PKUNZIP.EXE and LIST.COM");
  textui::WriteLine("are in your DOS path statement.");
  textui::StopToolkit();
  std::exit(0);
}

}  // namespace common
