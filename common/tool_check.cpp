// The start-up check for the outside tools, shared by both programs.
#include "common/tool_check.h"

#include <cstdlib>

#include "common/commands.h"
#include "host/program_search.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/text_output.h"

namespace common {

void CheckOutsideTools() {
  // Every lookup is made, even after one has failed. The interpreter finds
  // the words of the command lines by the same search, so what passes here
  // is what runs.
  bool allFound = true;
  for (std::string_view tool : {kArchiverWord, kExtractorWord, kViewerWord}) {
    if (!host::FindProgram(tool)) allFound = false;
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
