#include "tests/support/other_user.h"

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/run_program.h"

namespace testsupport {

namespace {

constexpr const char* kName = "trovex-other";
// useradd's status when another useradd holds the lock on /etc/passwd.
constexpr int kPasswdLocked = 10;

bool Known(OtherUser& user) {
  const passwd* entry = getpwnam(kName);
  if (entry == nullptr) return false;
  user.uid = entry->pw_uid;
  user.gid = entry->pw_gid;
  return true;
}

}  // namespace

OtherUser EnsureOtherUser() {
  OtherUser user;
  if (geteuid() != 0) {
    user.skipReason = "needs root to act as a second user";
    return user;
  }
  // Suites running side by side may add the user at the same moment: the
  // loser finds the lock taken, or the user already there.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (Known(user)) return user;
    RunResult added = RunProgram({"/usr/sbin/useradd", "-M", "-s", "/usr/sbin/nologin", kName});
    if (added.status != 0 && added.status != kPasswdLocked && !Known(user)) {
      user.skipReason = "useradd " + std::string(kName) + " failed: " + added.errors;
      return user;
    }
    if (added.status == kPasswdLocked) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!Known(user)) user.skipReason = "/etc/passwd stayed locked; no user " + std::string(kName);
  return user;
}

}  // namespace testsupport
