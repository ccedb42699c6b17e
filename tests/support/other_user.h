// A second user on the machine, for the tests of what one user may do to
// files another planted.
#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

struct OtherUser {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string skipReason;  // empty when the user is there
};

// The user "trovex-other", made with "useradd -M -s /usr/sbin/nologin" when
// missing. Without root, or when useradd fails, skipReason says why.
OtherUser EnsureOtherUser();

}  // namespace testsupport
