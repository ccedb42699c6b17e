// DOS attributes from an entry's mode or its recorded attribute byte.
#include "zipread/entry_attributes.h"

namespace zipread {

namespace {

constexpr std::uint8_t kReadOnly = 0x01;
constexpr std::uint8_t kArchive = 0x20;
constexpr std::uint32_t kOwnerWrite = 0200;

}  // namespace

std::uint8_t RestoredDosAttributes(const ArchiveEntry& entry) {
  if (entry.unixMode == 0) return static_cast<std::uint8_t>(entry.externalAttributes) & kRestoredDosAttributes;
  std::uint8_t attributes = entry.kind == EntryKind::kDirectory ? 0 : kArchive;
  if ((entry.unixMode & kOwnerWrite) == 0) attributes |= kReadOnly;
  return attributes;
}

}  // namespace zipread
