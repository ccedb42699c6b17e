// The extractor's work: recreate (or test) the entries of an archive below
// a target directory, safely. Entries are decoded on worker threads;
// symbolic links are made after every file, and directory modes and times
// are set last.
#pragma once

#include <string>
#include <vector>

namespace zipio {

struct ExtractOptions {
  std::string archivePath;            // host path
  std::string shownName;              // the name as typed, for messages
  std::string targetDirectory = ".";  // host path
  std::vector<std::string> patterns;  // DOS patterns matched against each entry's last component
  bool keepPaths = false;             // -d: recreate directories (else names lose their paths)
  bool overwrite = false;             // -o: replace differing files without asking
  bool testOnly = false;              // -t: decode and check, write nothing
  int threads = 1;
  bool quiet = false;                 // -q: nothing on standard output but questions
};

// Returns the exit status.
int ExtractArchive(const ExtractOptions& options);

}  // namespace zipio
