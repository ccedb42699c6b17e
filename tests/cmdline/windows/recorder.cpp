// The command interpreter trovexcl is given in the Windows runs: it appends
// "<current directory>: <command>" to the file TROVEX_TEST_COMMAND_LOG
// names, runs the command with the interpreter TROVEX_TEST_INTERPRETER
// names (the bundled doscmd), and ends with its status.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/environment.h"
#include "host/wide_text.h"

namespace {

void Note(const std::string& logPath, const std::string& command) {
  std::vector<wchar_t> directory(32768);
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
  const std::string line = host::ShownUtf8Text(std::wstring_view(directory.data(), length)) + ": " +
                           command + "\n";
  if (FILE* log = _wfopen(host::WideText(logPath).c_str(), L"ab")) {
    std::fwrite(line.data(), 1, line.size(), log);
    std::fclose(log);
  }
}

}  // namespace

// The command after "/C", taken as the interpreters take it.
int main(int argc, char** argv) {
  const std::string command = host::CommandLineFrom(argc, argv, 2);
  Note(host::GetEnvironment("TROVEX_TEST_COMMAND_LOG").value_or("NUL"), command);
  const std::wstring interpreter = host::WideText(host::GetEnvironment("TROVEX_TEST_INTERPRETER").value_or(""));
  std::wstring line = L"\"" + interpreter + L"\" /C \"" + host::WideText(command) + L"\"";
  // The standard handles handed on by name: a program started without them
  // gets none of the pipes the test reads.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(interpreter.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return 9009;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
