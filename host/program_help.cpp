/*
 * Answers a lone help or version argument on standard output and turns the outcome into an exit
 * status; other command lines give nullopt.
 */
#include "host/program_help.h"

#include <cstdio>
#include <string>

namespace host {

namespace {

int WriteToStandardOutput(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // fwrite may only have filled the buffer; a full disk can first show at the flush.
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

std::optional<int> AnswerHelpRequest(int argc, char** argv, const ProgramHelp& help) {
  if (argc != 2) return std::nullopt;
  const std::string_view word = argv[1];
  if (word == "--help" || (help.shortHelp && word == "-h")) return WriteToStandardOutput(help.text);
  if (word == "--version") {
    return WriteToStandardOutput(std::string(help.name) + " (Trovex) " TROVEX_VERSION "\n");
  }
  return std::nullopt;
}

}  // namespace host
