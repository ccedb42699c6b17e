// Fuzz target of the interpreter's line parser. Beyond not crashing, it
// checks what the interpreter's safety rests on: every word the parser
// returns, quoted for a command line (or for a batch file, "%" doubled) and
// read again, comes back as exactly that one word; and no redirection is
// left without a file name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/dos_quote.h"
#include "outside/doscmd/line_parser.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Quotes every word after a fixed command word and parses the result again.
void CheckWordsSurviveQuoting(const doscmd::ParsedLine& parsed, host::QuoteContext context,
                              const doscmd::BatchParameters* parameters) {
  std::string line = "X";
  std::vector<std::string> expected;
  for (const doscmd::Word& word : parsed.words) {
    std::optional<std::string> quoted = host::QuoteDosWord(word.text, context);
    if (!quoted || word.text.empty()) continue;
    line += " " + *quoted;
    expected.push_back(word.text);
  }
  doscmd::ParsedLine again = doscmd::ParseLine(line, parameters);
  Check(again.error.empty() && again.redirections.empty());
  Check(again.words.size() == expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) Check(again.words[i + 1].text == expected[i]);
}

void CheckLine(std::string_view line, host::QuoteContext context, const doscmd::BatchParameters* parameters) {
  doscmd::ParsedLine parsed = doscmd::ParseLine(line, parameters);
  for (const doscmd::Redirection& redirection : parsed.redirections) Check(!redirection.target.empty());
  for (const doscmd::Word& word : parsed.words) Check(!word.text.empty() || word.literal);
  CheckWordsSurviveQuoting(parsed, context, parameters);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  static const doscmd::BatchParameters kParameters = {
      {"SUB", "SUB", false}, {"a b", "\"a b\"", true}, {"x>y|z", "x>y|z", false}, {"", "", false}};
  CheckLine(line, host::QuoteContext::kCommandLine, nullptr);
  CheckLine(line, host::QuoteContext::kBatchFile, &kParameters);
  return 0;
}
