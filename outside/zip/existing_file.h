// What already lies where the extractor is to put an entry, and the
// question asked on a terminal before replacing a differing file.
#pragma once

#include <string>
#include <vector>

#include "host/file_identity.h"
#include "zipread/archive_reader.h"

namespace zipio {

// Link entries with longer targets are refused as damaged.
inline constexpr std::size_t kMaxLinkTarget = 4096;

enum class Existing {
  kNoDirectory,  // the entry's directory does not exist yet: nothing below it does
  kAbsent,
  kIdentical,    // same content (files: size and CRC; links: target)
  kDiffers,
  kDirectory,    // a directory stands where a file would go
  kTheArchive,   // the archive being read
  kBlocked,      // a link or a file stands where a directory would go
};

// Looks at the place of an entry below rootFd without following links.
// linkTarget is the entry's target when it is a link.
Existing InspectExisting(int rootFd, const std::vector<std::string>& parts, const zipread::ArchiveEntry& entry,
                         const std::string& linkTarget, const host::FileIdentity& archive);

// Asks "<shown> exists. Overwrite (y/n/a)? " on the terminal standard input
// reads from, and reads the answer there: 'y', 'a' (this and all the
// others) or 'n' (anything else, end of input included, and always when
// standard input is no terminal, so nothing is asked where nobody sees it).
char AskOverwrite(const std::string& shown);

}  // namespace zipio
