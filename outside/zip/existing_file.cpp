// Comparing an entry with the file already at its place.
#include "outside/zip/existing_file.h"

#include <cctype>
#include <cerrno>
#include <optional>

#include "host/content_crc.h"
#include "host/directory_fd.h"
#include "host/entry_at.h"
#include "host/file_record.h"
#include "host/symbolic_link.h"
#include "host/terminal_question.h"
#include "host/unique_fd.h"
#include "outside/zip/safe_paths.h"
#include "zipread/entry_decoder.h"

namespace zipio {

namespace {

// CRC-32 of a file below dirFd, or nullopt when it can't be read.
std::optional<std::uint32_t> FileCrc(int dirFd, const std::string& name) {
  const host::UniqueFd fd = host::OpenFileAt(dirFd, name);
  if (!fd.valid()) return std::nullopt;
  std::vector<std::uint8_t> buffer(1u << 20);
  return host::ContentCrc(fd.get(), buffer);
}

// Links compare by target text and files by size and CRC-32; anything that cannot be read counts
// as not identical, so the caller never skips it as already extracted.
bool Identical(int dir, const std::string& leaf, const host::FileRecord& st, const zipread::ArchiveEntry& entry,
               const std::string& linkTarget) {
  if (entry.kind == zipread::EntryKind::kLink) {
    if (st.kind != host::FileKind::kLink) return false;
    const std::optional<std::string> target = host::ReadLinkAt(dir, leaf);
    return target && *target == linkTarget;
  }
  // The size test comes before the CRC because it needs only the record: a 10-byte file against a
  // 12-byte entry is settled without reading it.
  if (st.kind != host::FileKind::kRegular || st.size != entry.size) return false;
  auto crc = FileCrc(dir, leaf);
  return crc && *crc == entry.crc;
}

}  // namespace

Existing InspectExisting(int rootFd, const std::vector<std::string>& parts, const zipread::ArchiveEntry& entry,
                         const std::string& linkTarget, const host::FileIdentity& archive) {
  // For parts a, b, c.txt this opens a/b, without creating what is missing; parts must hold at
  // least one component, or the count would wrap.
  const host::UniqueFd dir(OpenDirectoryBelow(rootFd, parts, parts.size() - 1, false));
  if (!dir.valid()) return errno == ENOENT ? Existing::kNoDirectory : Existing::kBlocked;
  const std::optional<host::FileRecord> st = host::RecordAt(dir.get(), parts.back());
  if (!st) return Existing::kAbsent;
  // Tested before kind and content, so the archive being read is never reported as a differing
  // file that may be overwritten.
  if (st->identity == archive) return Existing::kTheArchive;
  if (st->kind == host::FileKind::kDirectory) return Existing::kDirectory;
  return Identical(dir.get(), parts.back(), *st, entry, linkTarget) ? Existing::kIdentical : Existing::kDiffers;
}

char AskOverwrite(const std::string& shown) {
  // A question nobody sees is not asked.
  const std::optional<char> first = host::AskOnTerminal(shown + " exists. Overwrite (y/n/a)? ");
  if (!first) return 'n';
  // The cast matters because tolower is undefined for negative values other than EOF, which a
  // plain char above 127 can be.
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*first)));
  return c == 'y' || c == 'a' ? c : 'n';
}

}  // namespace zipio
