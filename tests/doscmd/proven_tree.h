// What the cases of the shrink's erase need: a subdirectory of a test's tree
// with an erase script beside it and the proof of its files that the
// archive check would hand over, made from the files as they are when it is
// made (identity, status, the CRC of their bytes, every directory on the
// way), and the run of SUBDEL through doscmd with the script, the proof and
// the subdirectory handed over by descriptor. Cases change the tree between
// the proof and the run.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "host/unique_fd.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_tree.h"

namespace doscmdtest {

class ProvenTree {
 public:
  // Writes SUBDEL.BAT in the tree, beside subdirectory, with an erase line
  // for each of files (paths below subdirectory, "/" between components,
  // or "../" for one beside it), and proves them; lines whose indexes are in
  // unproven get no record, as a name with nothing there at the check.
  ProvenTree(const testsupport::TempTree& tree, const std::string& subdirectory, const std::vector<std::string>& files,
             const std::set<std::size_t>& unproven = {});

  // The erase: doscmd /C command in the tree, the three descriptors handed
  // over in TROVEX_ERASE.
  testsupport::RunResult RunErase(const std::string& command = "SUBDEL") const;

  // The script's and the subdirectory's host paths.
  const std::string& scriptPath() const { return scriptPath_; }
  const std::string& subdirectoryPath() const { return subdirectoryPath_; }
  // The DOS name an erase line gives a file below the subdirectory.
  std::string DosName(const std::string& relative) const;

 private:
  void Prove(const std::vector<std::string>& files, const std::set<std::size_t>& unproven);

  const testsupport::TempTree& tree_;
  std::string subdirectoryPath_;
  std::string scriptPath_;
  host::UniqueFd script_;
  host::UniqueFd proof_;
  host::UniqueFd subdirectory_;
};

}  // namespace doscmdtest
