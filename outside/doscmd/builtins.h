// The handlers of the built-in commands, one small file or group each:
// builtin_dir.cpp, builtin_echo.cpp, builtin_erase.cpp, builtin_basic.cpp.
#pragma once

#include "outside/doscmd/command_table.h"

namespace doscmd {

int RunDir(const Invocation& invocation, Session& session);
int RunEcho(const Invocation& invocation, Session& session);
int RunErase(const Invocation& invocation, Session& session);
int RunRem(const Invocation& invocation, Session& session);
int RunCls(const Invocation& invocation, Session& session);
int RunChangeDirectory(const Invocation& invocation, Session& session);
int RunType(const Invocation& invocation, Session& session);
int RunPause(const Invocation& invocation, Session& session);
int RunExit(const Invocation& invocation, Session& session);

}  // namespace doscmd
