// The names of archive entries as the extractor restores them. Every reader
// of an archive (the extractor, the archiver keeping entries on update, the
// archive check before an erase) goes through these rules, so none of them
// can take an entry for another name than the one it comes back under.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "zipread/archive_reader.h"

namespace zipread {

// The components of an entry name ('/' and '\' both separate; empty and "."
// components dropped). nullopt, with reason set, for an absolute name, a
// drive letter, a NUL byte, a ".." component or a name with no component at all.
std::optional<std::vector<std::string>> SplitEntryName(const std::string& name, std::string& reason);

// True for a directory entry whose name has no component at all ("./",
// "."): it stands for the directory the archive is extracted into, which
// is there already, so the extractor passes it by without a word.
bool NamesTheTarget(const ArchiveEntry& entry);

// parts[0 .. count) joined with '/'.
std::string JoinParts(const std::vector<std::string>& parts, std::size_t count);

// The path, relative to the target directory, that the extractor writes the
// entry to: its components joined with '/' ("./a.txt", "a\\b" and "a//b/"
// become "a.txt", "a/b" and "a/b"). nullopt, with reason set, when the
// extractor refuses the name.
std::optional<std::string> RestoredName(const std::string& name, std::string& reason);

// The path a refused name aims at, its drive letter, leading separators and
// "." and ".." components dropped ("C:notes", "/a/b" and "../a/b" aim at
// "notes", "a/b" and "a/b"): what a reader names when it tells why a file
// the archive seems to hold does not come back.
std::string AimedAtName(const std::string& name);

// True when the extractor restores both of two entries that come back under
// one path: two directories are made once. Of any other pair it restores
// only the first and refuses the second.
bool BothRestored(EntryKind first, EntryKind second);

}  // namespace zipread
