// The command lines of the operations, each joined from literal pieces.
#include "common/commands.h"

namespace common {

std::string DirectoryListCommand() { return "dir *./w"; }

std::string EraseScriptCommand() { return std::string(kGeneratorWord) + " >..\\" + std::string(kEraseScriptFile); }

std::string RunEraseScriptCommand() { return "SUBDEL"; }

std::string NewArchiveCommand(const Subdirectory& subdirectory) {
  return std::string(kArchiverWord) + " -A -p -r " + subdirectory.archiveWord + " *.*";
}

std::string UpdateArchiveCommand(const Subdirectory& subdirectory) {
  return std::string(kArchiverWord) + " -U -R -p " + subdirectory.archiveWord + " *.*";
}

std::string RestoreCommand(const Subdirectory& subdirectory) {
  return std::string(kExtractorWord) + " -d  " + subdirectory.archiveWord + " *.*";
}

std::string ListingCommand(const Subdirectory& subdirectory) {
  return std::string(kArchiverWord) + " -v " + subdirectory.archiveWord + " > " + std::string(kListingFile);
}

std::string ViewListingCommand() { return std::string(kViewerWord) + " " + std::string(kListingFile); }

}  // namespace common
