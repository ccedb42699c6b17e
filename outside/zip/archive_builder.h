// The archiver's work: make a new archive of the walked files, or add to
// (or update) an existing one, copying the entries it keeps without
// recompressing them. Compression runs on worker threads; entries are
// written in a fixed order, so the archive's bytes don't depend on the
// number of threads.
#pragma once

#include <string>

#include "outside/zip/tree_walk.h"

namespace zipio {

struct BuildOptions {
  std::string archivePath;   // host path of the archive (may not exist yet)
  bool onlyNewer = false;    // update: add only files that are new or changed
  WalkOptions walk;          // what to add
  int level = 6;             // 0 (store) .. 9
  int threads = 1;
  bool quiet = false;        // -q: nothing on standard output
};

// Returns the exit status; the archive is replaced only when it is 0 or
// kExitIncomplete, else it is left exactly as it was. Memory running short
// (on any thread) is thrown as std::bad_alloc once everything made is gone.
int BuildArchive(const BuildOptions& options);

}  // namespace zipio
