// Runs a real program on Windows (under Wine in the cross build's tests):
// without a console, as a POSIX run has no controlling terminal; its input,
// output and error through pipes; past a bound it is ended (the programs it
// started are not). What only a POSIX host offers (a shell prefix,
// file-system event counts, the peak memory) is refused.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "host/dos_quote.h"
#include "tests/support/windows/command_line_run.h"
#include "host/wide_text.h"

namespace testsupport {

namespace {

std::string CommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& word : argv) {
    if (!line.empty()) line += ' ';
    line += host::QuoteProgramWord(word);
  }
  return line;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// The environment block: ours, with the options' changes (names compared
// as Windows compares them, without case).
std::wstring EnvironmentBlock(const RunOptions& options) {
  std::vector<std::wstring> entries;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* at = strings; *at != L'\0'; at += wcslen(at) + 1) entries.emplace_back(at);
  FreeEnvironmentStringsW(strings);
  auto drop = [&entries](const std::wstring& name) {
    std::erase_if(entries, [&name](const std::wstring& entry) {
      const std::size_t equals = entry.find(L'=', 1);
      return equals != std::wstring::npos && SameName(entry.substr(0, equals), name);
    });
  };
  for (const std::string& name : options.unsetEnv) drop(host::WideText(name));
  for (const auto& [name, value] : options.setEnv) {
    drop(host::WideText(name));
    entries.push_back(host::WideText(name) + L"=" + host::WideText(value));
  }
  std::wstring block;
  for (const std::wstring& entry : entries) block += entry + L'\0';
  return block + L'\0';
}

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// A pipe whose child end (the one named) is inherited.
Pipe MakePipe(bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  Pipe pipe;
  CreatePipe(&pipe.read, &pipe.write, &inherit, 0);
  SetHandleInformation(childReads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

void ReadAll(HANDLE from, std::string& into) {
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
  CloseHandle(from);
}

}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options) {
  return RunCommandLine(CommandLine(argv), options);
}

RunResult RunCommandLine(const std::string& line, const RunOptions& options) {
  RunResult result;
  if (!options.shellPrefix.empty() || !options.watchRoots.empty() || options.killAfterEvents != 0) {
    ADD_FAILURE() << "a shell prefix and file-system events are for a POSIX host";
    return result;
  }
  Pipe input = MakePipe(true);
  Pipe output = MakePipe(false);
  Pipe errors = MakePipe(false);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.read;
  startup.hStdOutput = output.write;
  startup.hStdError = errors.write;
  std::wstring commandLine = host::WideText(line);
  std::wstring environment = EnvironmentBlock(options);
  std::wstring directory = host::WideText(options.directory);
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS,
                                      environment.data(), directory.empty() ? nullptr : directory.c_str(), &startup,
                                      &process);
  CloseHandle(input.read);
  CloseHandle(output.write);
  CloseHandle(errors.write);
  if (!started) {
    ADD_FAILURE() << "can't start " << line << ": error " << GetLastError();
    CloseHandle(input.write);
    CloseHandle(output.read);
    CloseHandle(errors.read);
    return result;
  }
  CloseHandle(process.hThread);
  std::thread readOutput(ReadAll, output.read, std::ref(result.output));
  std::thread readErrors(ReadAll, errors.read, std::ref(result.errors));
  std::thread writeInput([&input, &options] {
    DWORD written = 0;
    if (!options.standardInput.empty()) {
      WriteFile(input.write, options.standardInput.data(), static_cast<DWORD>(options.standardInput.size()),
                &written, nullptr);
    }
    CloseHandle(input.write);
  });
  const DWORD bound = options.hangSeconds > 0 ? static_cast<DWORD>(options.hangSeconds) * 1000 : INFINITE;
  if (WaitForSingleObject(process.hProcess, bound) == WAIT_TIMEOUT) {
    result.hung = true;
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  writeInput.join();
  readOutput.join();
  readErrors.join();
  result.status = static_cast<int>(code);
  // An exception (an access violation, an abort) ends a program with its
  // status code, 0xC0000000 and up: the counterpart of a signal.
  if (code >= 0xC0000000u) result.signal = static_cast<int>(code);
  return result;
}

}  // namespace testsupport
