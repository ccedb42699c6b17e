// Joining an old archive with the walked tree by the names the extractor
// restores entries under. An update never drops an entry of the old
// archive, so where the two can't be joined without losing one (a name that
// changed kind, two entries that come back under one name, a name the
// extractor refuses) the update is refused and the clashes are named.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "outside/zip/tree_walk.h"
#include "zipread/archive_reader.h"

namespace zipio {

// The old entries by restored name (directories without their '/'); an
// entry that stands for the target directory itself ("./") has no name to
// index and is simply kept. Clashes come back as messages: a name the
// extractor refuses, or two entries under one name (unless both are
// directories, which restore as one).
std::vector<std::string> IndexByRestoredName(const std::vector<zipread::ArchiveEntry>& entries,
                                             std::unordered_map<std::string, std::size_t>& byName);

// The walked file's name as the old archive is indexed (no trailing '/').
std::string RestoredKey(const SourceFile& file);

// Kind clashes between the old entries and the walked files: one name of
// two kinds, or anything below a name that is a file or link on either
// side. Messages sorted by name; empty when there is none.
std::vector<std::string> KindClashes(const std::vector<zipread::ArchiveEntry>& entries,
                                     const std::unordered_map<std::string, std::size_t>& oldByName,
                                     const std::vector<const SourceFile*>& files);

}  // namespace zipio
