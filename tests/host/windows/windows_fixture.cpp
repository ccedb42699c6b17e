#include "tests/host/windows/windows_fixture.h"

#include <gtest/gtest.h>

#include "host/wide_text.h"

namespace hostwindows {

std::wstring LongForm(const std::string& path) {
  std::wstring wide = host::WideText(path);
  // Behind the prefix Windows takes the path literally, so a slash would not separate: C:/t must
  // become \\?\C:\t.
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return L"\\\\?\\" + wide;
}

std::string MakeDeepChain(const std::string& top, const std::string& name, int levels) {
  std::string path = top;
  for (int i = 0; i < levels; ++i) {
    path += "\\" + name;
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(CreateDirectoryW(LongForm(path).c_str(), nullptr)) << "level " << i << ": " << GetLastError();
  }
  return path;
}

void WriteLongFile(const std::string& path, const std::string& content) {
  HANDLE file = CreateFileW(LongForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(file);
}

void SetAttributes(const std::string& path, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(LongForm(path).c_str(), attributes)) << path;
}

}  // namespace hostwindows
