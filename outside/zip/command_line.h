// Option words of the archiver and the extractor: "-" followed by one or
// more letters, case ignored; "-e" takes the next letter as its value.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zipio {

struct CommandLine {
  std::string options;             // option letters given, lower case
  char compression = 'n';          // value of -e, lower case
  std::vector<std::string> words;  // everything that is not an option, in order
  std::string error;               // non-empty: what is wrong with the command line
};

// allowed lists the accepted option letters; a letter 'e' in it takes a value
// from valueLetters.
CommandLine ParseCommandLine(int argc, char** argv, const std::string& allowed, const std::string& valueLetters);

bool HasOption(const CommandLine& line, char letter);

// Writes "program: message" and the usage text to standard error; returns
// the usage-error status.
int UsageError(const char* program, const char* usage, const std::string& message);

// The status to end with at once: the line is wrong or names no archive
// (usage error) or asks for help (usage on standard output, status 0).
// nullopt when there is work to do.
std::optional<int> EarlyExit(const CommandLine& line, const char* program, const char* usage);

}  // namespace zipio
