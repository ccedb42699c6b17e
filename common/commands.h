// The command lines the operations hand to the command interpreter, joined
// from literal pieces; the archive's name is the subdirectory's archiveWord.
#pragma once

#include <string>
#include <string_view>

#include "common/subdirectory.h"
#include "erase_format/erase_script_format.h"

namespace common {

// The command words that start the outside tools; the tool check looks up
// these very words, so that it approves the programs that will run.
inline constexpr std::string_view kArchiverWord = "PKZIP";
inline constexpr std::string_view kExtractorWord = "PKUNZIP";
inline constexpr std::string_view kViewerWord = "LIST";
// The erase-script generator's word, which the shrink looks up before it starts.
inline constexpr std::string_view kGeneratorWord = "TREEWIPE";

inline constexpr std::string_view kEraseScriptFile = erase_format::kEraseScriptFile;  // in the directory above
inline constexpr std::string_view kListingFile = "DRS.LST";         // in the subdirectory
// The archiver's exit status when memory ran short.
inline constexpr int kArchiverOutOfMemory = 6;
// The bundled archiver's "done, but some files were left out": the archive
// was written, and the check decides what may be erased.
inline constexpr int kArchiverLeftSomeOut = 1;
// The bundled archiver's refusal of an update that would lose an entry.
inline constexpr int kArchiverNamesClash = 7;
// The bundled archiver's "a file could not be read, or changed while it was
// added", and "the archive could not be written" (a full disk, a file size
// limit, no right to write).
inline constexpr int kArchiverCantRead = 4;
inline constexpr int kArchiverCantWrite = 5;

// "dir *./w": the names without extension in the current directory.
std::string DirectoryListCommand();
// "TREEWIPE >..\SUBDEL.BAT", run inside the subdirectory.
std::string EraseScriptCommand();
// "SUBDEL", run in the directory above the subdirectory.
std::string RunEraseScriptCommand();
// "PKZIP -A -p -r " + NAME.drs + " *.*"
std::string NewArchiveCommand(const Subdirectory& subdirectory);
// "PKZIP -U -R -p " + NAME.drs + " *.*"
std::string UpdateArchiveCommand(const Subdirectory& subdirectory);
// "PKUNZIP -d  " + NAME.drs + " *.*" (two blanks after -d)
std::string RestoreCommand(const Subdirectory& subdirectory);
// "PKZIP -v " + NAME.drs + " > DRS.LST"
std::string ListingCommand(const Subdirectory& subdirectory);
// "LIST DRS.LST"
std::string ViewListingCommand();

}  // namespace common
