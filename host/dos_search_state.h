// What the POSIX and the Windows directory search share inside the host
// layer: the mask rule and the entries one search found.
#pragma once

#include <cerrno>
#include <cstddef>
#include <vector>

#include "host/dos_search.h"

namespace host {

// DOS mask rule: hidden, system and directory entries need their bit in the
// mask; read-only and archive select nothing.
inline bool MaskAdmits(std::uint8_t attributes, std::uint8_t mask) {
  std::uint8_t needed = attributes & (kHidden | kSystem | kDirectory);
  return (needed & ~mask) == 0;
}

struct DosSearch::State {
  std::vector<DosEntry> entries;
  std::size_t next = 0;
  int error = ENOENT;
};

}  // namespace host
