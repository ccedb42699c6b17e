// The process environment as the programs see it: variables and the
// program's own directory (the program search is host/program_search.h).
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace host {

std::optional<std::string> GetEnvironment(const char* name);
// Sets or removes a variable of this process's environment, which the
// programs it starts inherit.
void SetEnvironment(const char* name, const std::string& value);
void UnsetEnvironment(const char* name);

// When TZ is unset, sets it to ":/etc/localtime", the zone the C library
// takes then anyway. With TZ unset the library looks at that file again on
// every local-time conversion; with TZ set it reads it once. Programs that
// convert the times of many files call this first; the programs they start
// inherit it. Call before any thread is started.
void PinLocalTimeZone();

// The moment in the local time zone, safe from several threads; false when
// the moment has no local time.
bool ToLocalTime(std::time_t moment, std::tm& local);

// Host directory of the running program (from /proc/self/exe); "." when
// the host can't tell it.
std::string ProgramDirectory();

}  // namespace host
