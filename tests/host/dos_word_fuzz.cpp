// Fuzz target for the host's word handling: DOS pattern matching ends and
// keeps its fixed points, and every quoted word reads back as exactly the
// word given. Input: pattern, a newline, then the name (also the word).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/dos_quote.h"
#include "host/dos_search.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

// What an interpreter reads from a quoted batch-file word.
std::string ReadBack(std::string_view quoted) {
  if (quoted.empty() || quoted.front() != '"') return std::string(quoted);
  Require(quoted.size() >= 2 && quoted.back() == '"');
  std::string word;
  for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
    Require(quoted[i] != '"');
    word += quoted[i];
    if (quoted[i] == '%') {
      Require(quoted[i + 1] == '%');  // a lone "%" would start a parameter
      ++i;
    }
  }
  return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t cut = input.find('\n');
  std::string_view pattern = input.substr(0, cut);
  std::string_view name = cut == std::string_view::npos ? input : input.substr(cut + 1);

  (void)host::MatchesDosPattern(pattern, name);
  Require(host::MatchesDosPattern("*.*", name));
  Require(host::MatchesDosPattern(name, name));

  if (std::optional<std::string> quoted = host::QuoteDosWord(name, host::QuoteContext::kBatchFile)) {
    Require(ReadBack(*quoted) == name);
  }
  if (std::optional<std::string> quoted = host::QuoteDosWord(name, host::QuoteContext::kCommandLine)) {
    Require(quoted->find('%') == std::string::npos || quoted->front() == '"');
  }
  return 0;
}
