// Memory running short, wherever it shows. An ENOMEM from the system is
// taken as a failed allocation, so the one handler in the program's main
// turns both into the same exit status and message.
#pragma once

#include <cerrno>
#include <new>

namespace zipio {

inline void ThrowWhenMemoryShort(int error) {
  if (error == ENOMEM) throw std::bad_alloc();
}

}  // namespace zipio
