// Option parsing for the archiver and the extractor.
#include "outside/zip/command_line.h"

#include <cctype>
#include <cstdio>

#include "outside/zip/exit_status.h"

namespace zipio {

// Returns at the first bad letter with what was gathered so far, so error must be checked before
// the rest is used.
CommandLine ParseCommandLine(int argc, char** argv, const std::string& allowed, const std::string& valueLetters) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
    // A lone "-" counts as a word; an empty argument is dropped.
    if (word.size() < 2 || word[0] != '-') {
      if (!word.empty()) line.words.push_back(word);
      continue;
    }
    for (std::size_t k = 1; k < word.size(); ++k) {
      char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(word[k])));
      if (allowed.find(letter) == std::string::npos) {
        line.error = "unknown option -" + std::string(1, word[k]);
        return line;
      }
      if (letter == 'e') {
        // The value must stand in the same word; ++k steps over it so it isn't read as an option
        // too. With r, e and the value x accepted, "-rex" gives options "re" and compression 'x',
        // while "-e x" fails.
        char value = k + 1 < word.size() ? static_cast<char>(std::tolower(static_cast<unsigned char>(word[++k]))) : 0;
        if (value == 0 || valueLetters.find(value) == std::string::npos) {
          line.error = "-e needs one of " + valueLetters;
          return line;
        }
        line.compression = value;
      }
      line.options += letter;
    }
  }
  return line;
}

bool HasOption(const CommandLine& line, char letter) { return line.options.find(letter) != std::string::npos; }

int UsageError(const char* program, const char* usage, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n%s", program, message.c_str(), usage);
  return kExitUsage;
}

// The error comes before -h, and -h before the missing archive, so "-h" alone still ends with
// status 0.
std::optional<int> EarlyExit(const CommandLine& line, const char* program, const char* usage) {
  if (!line.error.empty()) return UsageError(program, usage, line.error);
  if (HasOption(line, 'h')) {
    std::fputs(usage, stdout);
    return kExitOk;
  }
  if (line.words.empty()) return UsageError(program, usage, "no archive named");
  return std::nullopt;
}

}  // namespace zipio
