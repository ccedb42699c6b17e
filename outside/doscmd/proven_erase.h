// The erase of an erase script handed over by the shrink that wrote and
// checked it: each line erases the very file the check proved, reached
// through the very directories the check walked, or nothing. The script,
// its proof (erase_format/erase_proof.h) and the subdirectory come as
// descriptors the shrink holds open, never as names to look up again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "erase_format/erase_proof.h"
#include "host/tree_path.h"
#include "outside/doscmd/erase_progress.h"
#include "outside/doscmd/erase_run.h"

namespace doscmd {

// The descriptors named by TROVEX_ERASE ("<script>:<proof>:<subdirectory>").
struct HandedErase {
  int scriptFd = -1;
  int proofFd = -1;
  int subdirectoryFd = -1;
};

// Read once from the environment; nullopt when the variable is unset or is
// not three open descriptors.
std::optional<HandedErase> HandedEraseScript();

// True when a command word names the handed erase script: SUBDEL or
// SUBDEL.BAT, case ignored, while one is handed over.
bool NamesHandedEraseScript(std::string_view word);

// The text of the handed script, read from its descriptor; nullopt unless
// it is, byte for byte, the script the proof was made from.
std::optional<std::string> CheckedScriptText(const HandedErase& handed, const erase_format::ProofReader& proof);

class ProvenEraser {
 public:
  // nullptr with error set when the proof can't be read or the subdirectory
  // is not the directory the check walked.
  static std::unique_ptr<ProvenEraser> Open(const HandedErase& handed, std::string& error);

  const erase_format::ProofReader& proof() const { return proof_; }

  // Erases the files of the erase lines first, first + 1, ... whose names
  // (full DOS paths, as the lines give them) are given, in parallel. A file
  // is kept and reported when it is not the file checked, changed after
  // the check, is open for writing, or is read-only. Files with several
  // names are set aside for Finish. On a terminal a progress line shows the
  // lines done of the script's.
  EraseLinesResult Erase(const std::vector<std::string>& names, std::uint64_t first);
  // Erases the names of the files with several names, each file's names
  // together; call once, after the last line.
  EraseLinesResult Finish();

 private:
  struct SetAside {
    std::uint64_t line;
    std::string name;
    erase_format::ProvenFile file;
  };

  explicit ProvenEraser(int subdirectoryFd) : subdirectoryFd_(subdirectoryFd) {}
  // Lets a walk through the directories the check walked, and no others.
  host::TreeResolver::DirectorySeen CheckedDirectories() const;
  // Erases setAside_[begin, end), the names of one file; outcomes by index.
  void EraseNamesOfOneFile(std::size_t begin, std::size_t end, std::vector<struct Outcome>& outcomes);

  void StartProgress();
  // Reports the outcomes in line order, the progress line taken away first
  // where any is kept.
  EraseLinesResult ReportOutcomes(const std::vector<struct Outcome>& outcomes, const std::vector<std::string>& names);

  int subdirectoryFd_;
  erase_format::ProofReader proof_;
  std::vector<SetAside> setAside_;
  std::optional<EraseProgress> progress_;  // from the first erase on
};

}  // namespace doscmd
