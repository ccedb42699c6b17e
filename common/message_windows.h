// The message windows both programs show: a framed, titled window with one
// or two fixed text rows that waits for one key and closes itself again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

// Each routine opens its window on top of whatever windows are open, writes
// its text, waits for one key (which key is not examined), closes the window
// and returns; the caller's own window is the top window again afterwards.
// A window that can't be opened is skipped silently.

// "**ERROR**" (10,11)-(70,13): the subdirectory can't be used.
void ShowNotFoundMessage();
// "**ERROR**" (10,11)-(70,13): no room to update, or the archiver made no archive.
void ShowNoSpaceMessage();
// "*** .DRS File Exists ***" (5,12)-(75,15): only new or changed files will be added.
void ShowArchiveExistsMessage();

// The windows below have the same colours and header as the "**ERROR**"
// windows above, and the same corners except where said.

// The archiver failed or its archive lacks a file of the erase script (or
// holds an older copy): nothing was erased. Each detail (a file and why it
// blocked the erase) gets a row of its own below the text; the window grows
// downwards by as many rows.
void ShowNothingErasedMessage();
void ShowNothingErasedBecause(const std::vector<std::string>& details);
// An outside program of the shrink (the generator, the archiver) failed for
// another reason than the disk's room: nothing was erased. A detail row
// each (how it ended, what it means).
void ShowProgramFailedMessage(std::string_view program, const std::vector<std::string>& details);
// What the shrink must write can't be written for another reason than the
// disk's room (no right to write there, a read-only file system): nothing
// was erased. what: "SUBDEL.BAT here", "The .DRS File"; a detail row each.
void ShowCantWriteMessage(std::string_view what, const std::vector<std::string>& details);
// The erase script ran, but files it named are still there (read-only,
// changed after the check, or the interpreter ended early): one row each.
void ShowNotAllErasedMessage(const std::vector<std::string>& details);
// Memory ran short during the shrink: nothing was erased.
void ShowOutOfMemoryMessage();
// The command interpreter named by COMSPEC can't be run: nothing was done.
void ShowNoInterpreterMessage();
// The command interpreter named by COMSPEC ran, but carried out no DOS
// command line (a shell): nothing was done.
void ShowNotAnInterpreterMessage();
// The erase always runs through the bundled interpreter, whatever COMSPEC
// names; it is missing or can't be run.
void ShowNoEraseInterpreterMessage();
// An outside program the operation starts can't be found along PATH or
// beside the programs: nothing was done.
void ShowToolMissingMessage(std::string_view tool);
// The shrink was interrupted: nothing more was erased.
void ShowInterruptedMessage();
// NAME.DRS in the subdirectory is no regular file (a link, a FIFO, a
// directory): nothing was packed.
void ShowArchiveNotAFileMessage();
// SUBDEL.BAT in the directory above is no regular file (a FIFO, a link):
// it is left alone and nothing is done.
void ShowScriptNotAFileMessage();
// Another operation holds the lock on the directory above the subdirectory.
void ShowBusyMessage();
// A SUBDEL.BAT of another user's lies where the erase script goes.
void ShowScriptOfAnotherUserMessage();
// A SUBDEL.BAT that this system did not write lies in the directory above
// the subdirectory; it is left alone and nothing is done.
void ShowScriptInTheWayMessage();
// A DRS.LST that this system did not write lies in the subdirectory; it is
// left alone and nothing is done.
void ShowListingInTheWayMessage();

// What an error window said, for a log of a run no one watches: its
// message without the prompt for a key ("Insufficient Disk Space"), and its
// detail rows in full.
struct ShownError {
  std::string message;
  std::vector<std::string> details;
};
// The error windows shown in plain mode (textui::PlainMode) since the last
// call, oldest first.
std::vector<ShownError> TakeShownErrors();

}  // namespace common
