// The archive from before an update, kept until the archive check has passed
// so that a refused update leaves the archive as it was.
#pragma once

#include <string>

#include "host/unique_fd.h"

namespace common {

// The copy lives in a hidden directory inside the subdirectory (same file
// system, so putting it back is one rename), under a name the DOS view passes
// over (host::OwnEntryName): the archiver's walk (which skips hidden directories), the erase
// script and the user's DOS programs never see it. The copy is written under
// a part name and renamed when whole, so a run cut off in the middle never
// leaves a half copy that could be taken for the old archive.
class KeptArchive {
 public:
  // directoryFd: the subdirectory (borrowed); archiveName: NAME.DRS there.
  KeptArchive(int directoryFd, std::string archiveName, const std::string& subdirectoryName);
  KeptArchive(const KeptArchive&) = delete;
  KeptArchive& operator=(const KeptArchive&) = delete;

  // A run that ended between keeping and dropping left a whole copy: it is
  // the archive until a check passes, so it goes back. True when nothing was
  // left or it went back.
  bool RecoverLeftover();
  // Keeps a copy of the archive: 0, or the errno (and nothing left) when
  // that fails.
  int Keep();
  // Puts the kept copy back over the archive. Async-signal-safe.
  bool PutBack();
  // Forgets the kept copy: the new archive is now the only one.
  bool Drop();

  bool Held() const { return held_; }
  // The kept copy, relative to the subdirectory.
  std::string HostPath() const { return directoryName_ + "/" + kCopyName; }

 private:
  static constexpr const char* kCopyName = "old";
  static constexpr const char* kPartName = "old.part";

  bool OpenDirectory();
  int CopyArchive();
  void RemoveDirectory();

  int directoryFd_;
  std::string archiveName_;
  std::string directoryName_;
  host::UniqueFd keptFd_;
  bool held_ = false;
};

}  // namespace common
