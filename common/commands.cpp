// The command lines of the operations, each joined from literal pieces;
// each outside program named by the word that makes the interpreter run the
// file the tool check found, never one of the current directory's.
#include "common/commands.h"

#include "host/program_search.h"

namespace common {

namespace {

std::string Program(std::string_view word) { return host::ProgramWordForInterpreter(word); }

}  // namespace

std::string DirectoryListCommand() { return "dir *./w"; }

std::string EraseScriptCommand() { return Program(kGeneratorWord) + " >..\\" + std::string(kEraseScriptFile); }

// The word is a literal that has to match the stem of kEraseScriptFile, so renaming the script
// means changing both.
std::string RunEraseScriptCommand() { return "SUBDEL"; }

std::string NewArchiveCommand(const Subdirectory& subdirectory) {
  return Program(kArchiverWord) + " -A -p -r " + subdirectory.archiveWord + " *.*";
}

std::string UpdateArchiveCommand(const Subdirectory& subdirectory) {
  return Program(kArchiverWord) + " -U -R -p " + subdirectory.archiveWord + " *.*";
}

std::string RestoreCommand(const Subdirectory& subdirectory) {
  return Program(kExtractorWord) + " -d  " + subdirectory.archiveWord + " *.*";
}

std::string ListingCommand(const Subdirectory& subdirectory) {
  return Program(kArchiverWord) + " -v " + subdirectory.archiveWord + " > " + std::string(kListingFile);
}

std::string ViewListingCommand() { return Program(kViewerWord) + " " + std::string(kListingFile); }

}  // namespace common
