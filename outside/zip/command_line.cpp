// Option parsing for the archiver and the extractor.
#include "outside/zip/command_line.h"

#include <cctype>

namespace zipio {

CommandLine ParseCommandLine(int argc, char** argv, const std::string& allowed, const std::string& valueLetters) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    std::string word = argv[i];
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

}  // namespace zipio
