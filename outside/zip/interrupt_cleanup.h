// Removal of temporary files when the program is interrupted (SIGINT,
// SIGTERM, SIGHUP; on Windows the console's control events): registered
// files are removed from the handler (host::OnInterrupt), then the
// interrupt ends the process as it would have.
#pragma once

#include <string>

namespace zipio {

// Installs the handlers once.
void InstallInterruptCleanup();

// A registered temporary file; unregisters itself when it goes.
class TempPathGuard {
 public:
  TempPathGuard() = default;
  explicit TempPathGuard(const std::string& absolutePath);
  // The file `name` of the open directory directoryFd, which must stay open
  // as long as the guard: the file is found even when the directory was
  // moved meanwhile.
  TempPathGuard(int directoryFd, const std::string& name);
  ~TempPathGuard();
  TempPathGuard(const TempPathGuard&) = delete;
  TempPathGuard& operator=(const TempPathGuard&) = delete;
  TempPathGuard(TempPathGuard&& other) noexcept;
  TempPathGuard& operator=(TempPathGuard&& other) noexcept;

 private:
  int slot_ = -1;
};

}  // namespace zipio
