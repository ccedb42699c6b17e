// The operations behind the items of the main menu. Each takes no arguments,
// runs in the current directory, reports its own failures in windows and
// returns to the menu loop, which clears the screen after it.
#pragma once

namespace trovex {

void ArchiveSubdirectory();     // "Trovex"
void RestoreSubdirectory();     // "UnTrovex"
void ViewArchive();             // ".DRS Viewer"
void ShowDiskStatistics();      // "Disk Stats"
void ChangeWorkingDirectory();  // "Change Dir"

}  // namespace trovex
