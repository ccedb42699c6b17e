// POSIX paths: "/" alone separates.
#include "host/name_parts.h"

namespace host {

std::string_view HostSeparators() { return "/"; }

}  // namespace host
