// The archive's mode, from the files it holds and the directories above them.
#include "outside/zip/archive_mode.h"

#include "host/unkept_metadata.h"

namespace zipio {

namespace {

constexpr std::uint32_t kOwnerBits = 0700;
constexpr std::uint32_t kGroupSearch = 0010;
constexpr std::uint32_t kOtherSearch = 0001;

}  // namespace

std::uint16_t BitsPastDirectory(int fd, std::uint32_t mode) {
  if (host::HasAccessList(fd)) return kOwnerBits;
  std::uint16_t bits = kOwnerBits;
  if ((mode & kGroupSearch) != 0) bits |= 0070;
  if ((mode & kOtherSearch) != 0) bits |= 0007;
  return bits;
}

void ArchiveMode::Add(const SourceFile& file, bool hasAccessList) {
  if (file.kind == SourceKind::kDirectory) return;
  const std::uint32_t reached = hasAccessList ? 0 : file.mode & file.wayBits;
  mode_ &= kOwnerBits | reached;
}

}  // namespace zipio
