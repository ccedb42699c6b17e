// Exit statuses of the archiver and the extractor (shown by their -h).
#pragma once

namespace zipio {

enum ExitStatus : int {
  kExitOk = 0,            // everything done
  kExitIncomplete = 1,    // done, but some entries were not extracted, added or tested
  kExitUsage = 2,         // unknown option or missing argument
  kExitBadArchive = 3,    // the archive is missing, unreadable or damaged
  kExitReadFailed = 4,    // a file to add could not be read or changed while being read
  kExitWriteFailed = 5,   // a write failed (disk full, file size limit, permissions)
  kExitMemoryShort = 6,   // memory ran short (allocation failed, or ENOMEM from the system)
  kExitNamesClash = 7,    // the archive's names and the tree's can't be joined without losing an entry
  kExitWouldDrop = 8,     // the old archive holds bytes a rewrite from its entries would not keep
};

}  // namespace zipio
