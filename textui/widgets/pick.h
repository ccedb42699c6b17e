// The directory pick: a window listing the subdirectories of the current
// directory, walked with Enter and left with Esc.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "textui/core/cell.h"

namespace textui {

// In this order: file entry and window interior, frame, title, highlighted
// file entry, directory entry, highlighted directory entry.
struct PickColours {
  Attr file, frame, title, highlightedFile, directory, highlightedDirectory;
};

// Gives the names of the current directory's subdirectories to offer, in
// any order, without "." and ".." (the programs pass HostSubdirectories).
using DirectoryLister = std::function<std::vector<std::string>()>;

// Opens the pick with its top-left corner at (column, topRow), names in
// nameColumns columns; bottomRow <= topRow sets no bound. Lists what lister
// gives for the current directory (".." first unless at a root) in
// ascending byte order with the full DOS path in the title. Enter makes the
// highlighted directory current at once, and so does a click on an entry;
// the wheel moves the highlight a row up or down, scrolling the list as the
// arrows do; a typed letter moves the highlight to the next name beginning
// with it; Esc ends the pick. A name too long for
// its cell ends in "…". False when the
// window could not be made or a directory could not be entered; the last
// directory entered successfully stays current.
bool PickDirectory(std::string_view pattern, int column, int topRow, int bottomRow, int nameColumns,
                   const PickColours& colours, const DirectoryLister& lister);

}  // namespace textui
