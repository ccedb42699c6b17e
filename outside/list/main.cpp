// list FILE: shows a text file full screen until the user leaves it.
#include <cstdio>

#include "host/program_help.h"
#include "host/program_start.h"
#include "outside/list/text_document.h"
#include "outside/list/viewer.h"
#include "textui/platform/toolkit.h"
#include "list_help.h"

// Reads the whole file before the toolkit takes over the terminal, so a wrong call, an unreadable
// file or an unsuitable terminal ends as a plain message on standard error with status 1. Once the
// toolkit has started, the viewer owns the document and runs its key loop until the user leaves;
// then the toolkit is stopped and the status is 0.
int main(int argc, char** argv) {
  host::StartProgram();  // before anything is opened
  if (auto status = host::AnswerHelpRequest(argc, argv, {"list", kHelpText, true})) return *status;
  if (argc != 2) {
    std::fprintf(stderr, "Usage: list FILE\n");
    return 1;
  }
  list::LoadResult loaded = list::LoadTextDocument(argv[1]);
  if (!loaded.ok) {
    std::fprintf(stderr, "list: cannot read %s: %s\n", argv[1], loaded.problem.c_str());
    return 1;
  }
  switch (textui::StartToolkit(textui::ScreenMode::kFullScreen)) {
    case textui::StartResult::kStarted: break;
    case textui::StartResult::kNoTerminal:
      std::fprintf(stderr, "list: needs a terminal\n");
      return 1;
    case textui::StartResult::kTerminalTooSmall:
      std::fprintf(stderr, "list: needs a terminal of at least 80 columns and 24 rows\n");
      return 1;
    case textui::StartResult::kDumbTerminal:
      std::fprintf(stderr, "list: can't draw on a dumb terminal (TERM=dumb)\n");
      return 1;
  }
  // The lines are moved out of loaded here, so only the viewer has them from now on.
  list::Viewer viewer(std::move(loaded.document), argv[1]);
  list::RunViewer(viewer);
  textui::StopToolkit();
  return 0;
}
