// What an archive does not keep of a file on Windows: its named data
// streams (alternate data streams, the extended attributes of NTFS) and a
// second name. Access lists are not looked at: the archive's own
// permissions are its directory's there.
#include "host/unkept_metadata.h"

#include <vector>

#include "host/windows/native_path.h"

namespace host {

namespace {

// A regular file of more than one name: the listing the walk reads does
// not tell, the open file does.
std::uint8_t HardLinkKind(HANDLE handle) {
  FILE_STANDARD_INFO info;
  const bool linked = GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) &&
                      info.NumberOfLinks > 1 && !info.Directory;
  return linked ? kUnkeptHardLink : 0;
}

}  // namespace

std::uint8_t AttributeKinds(int fd) {
  HANDLE handle = windows::HandleOf(fd);
  const std::uint8_t linked = HardLinkKind(handle);
  std::vector<std::uint8_t> buffer(64 * 1024);
  if (!GetFileInformationByHandleEx(handle, FileStreamInfo, buffer.data(), static_cast<DWORD>(buffer.size()))) {
    return linked;  // no streams, or a file system without them
  }
  // One stream, the unnamed one ("::$DATA"), is the content itself.
  for (std::size_t at = 0;;) {
    const auto* stream = reinterpret_cast<const FILE_STREAM_INFO*>(buffer.data() + at);
    const std::wstring_view name(stream->StreamName, stream->StreamNameLength / sizeof(WCHAR));
    if (name != L"::$DATA") return linked | kUnkeptAttributes;
    if (stream->NextEntryOffset == 0) return linked;
    at += stream->NextEntryOffset;
  }
}

bool HasAccessList(int) { return false; }

}  // namespace host
