// What an archive does not keep of a file on Windows: its named data
// streams (alternate data streams, the extended attributes of NTFS) and a
// second name (from the status). Access lists are not looked at: the
// archive's own permissions are its directory's there.
#include "host/unkept_metadata.h"

#include <vector>

#include "host/windows/native_path.h"

namespace host {

std::uint8_t AttributeKinds(int fd) {
  std::vector<std::uint8_t> buffer(64 * 1024);
  if (!GetFileInformationByHandleEx(windows::HandleOf(fd), FileStreamInfo, buffer.data(),
                                    static_cast<DWORD>(buffer.size()))) {
    return 0;  // none, or a file system without streams
  }
  // One stream, the unnamed one ("::$DATA"), is the content itself.
  for (std::size_t at = 0;;) {
    const auto* stream = reinterpret_cast<const FILE_STREAM_INFO*>(buffer.data() + at);
    const std::wstring_view name(stream->StreamName, stream->StreamNameLength / sizeof(WCHAR));
    if (name != L"::$DATA") return kUnkeptAttributes;
    if (stream->NextEntryOffset == 0) return 0;
    at += stream->NextEntryOffset;
  }
}

bool HasAccessList(int) { return false; }

}  // namespace host
