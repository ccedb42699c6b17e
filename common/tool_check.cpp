// The start-up check for the outside tools, shared by both programs.
#include "common/tool_check.h"

#include <string_view>

#include "common/commands.h"
#include "host/program_search.h"
#include "textui/platform/toolkit.h"
#include "textui/widgets/text_output.h"

namespace common {

namespace {

struct Tool {
  std::string_view word;  // what the command lines start
  std::string_view name;  // what the error lines call it
};

constexpr Tool kTools[] = {{kArchiverWord, "PKZIP.EXE"}, {kExtractorWord, "PKUNZIP.EXE"}, {kViewerWord, "LIST.COM"}};

}  // namespace

std::vector<std::string> CheckOutsideTools() {
  // Every lookup is made, even after one has failed. The interpreter finds
  // the words of the command lines by the same search, so what passes here
  // is what runs.
  std::vector<std::string> missing;
  for (const Tool& tool : kTools) {
    if (!host::FindProgram(tool.word)) missing.emplace_back(tool.name);
  }
  if (missing.empty()) return missing;
  textui::ClearScreen();
  textui::WriteLine("***Error*** Necessary files not found!");
  textui::WriteLine("Please make sure PKZIP.EXE, PKUNZIP.EXE and LIST.COM");
  textui::WriteLine("are in your DOS path statement.");
  textui::WriteLine("Not found: " + JoinedNames(missing) + ".");
  return missing;
}

std::string JoinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined += i + 1 == names.size() ? " and " : ", ";
    joined += names[i];
  }
  return joined;
}

}  // namespace common
