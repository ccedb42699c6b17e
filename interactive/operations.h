// The operations behind the items of the main menu. Each takes no arguments,
// runs in the current directory, reports its own failures in windows and
// returns to the menu loop, which clears the screen after it. A shrink or
// restore that finished returns its result line for the menu screen (after
// the rows of a notice that goes with it, each ended by "\n"); one that did
// not returns "".
#pragma once

#include <string>

namespace trovex {

std::string ArchiveSubdirectory();  // "Trovex"
std::string RestoreSubdirectory();  // "UnTrovex"
void ViewArchive();             // ".DRS Viewer"
void ShowDiskStatistics();      // "Disk Stats"
void ChangeWorkingDirectory();  // "Change Dir"

}  // namespace trovex
