// Quoting of words for command lines and for the erase script.
#include "host/dos_quote.h"

#include <gtest/gtest.h>

namespace {

using host::QuoteContext;

TEST(DosQuote, QuotesWhatAnInterpreterCouldMisread) {
  // An empty optional means the word is refused outright. The two contexts differ only in the
  // percent sign: a batch file doubles each one, so the three in "%1%%" become six, while a
  // command line keeps them single inside the quotes. An empty word stays empty without quotes.
  struct Case {
    std::string word;
    std::optional<std::string> commandLine;
    std::optional<std::string> batchFile;
  } cases[] = {
      {"GAMES", "GAMES", "GAMES"},
      {"C:\\W\\GAMES\\README.TXT", "C:\\W\\GAMES\\README.TXT", "C:\\W\\GAMES\\README.TXT"},
      {"", "", ""},
      {"caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"MY GAMES", "\"MY GAMES\"", "\"MY GAMES\""},
      {"50%", "\"50%\"", "\"50%%\""},
      {"%1%%", "\"%1%%\"", "\"%%1%%%%\""},
      {"A>B", "\"A>B\"", "\"A>B\""},
      {"A<B", "\"A<B\"", "\"A<B\""},
      {"A|B", "\"A|B\"", "\"A|B\""},
      {"*.*", "\"*.*\"", "\"*.*\""},
      {"A?", "\"A?\"", "\"A?\""},
      {"A;B", "\"A;B\"", "\"A;B\""},
      {"A,B", "\"A,B\"", "\"A,B\""},
      {"A=B", "\"A=B\"", "\"A=B\""},
      {"A&B", "\"A&B\"", "\"A&B\""},
      {"A^B", "\"A^B\"", "\"A^B\""},
      {"(A)", "\"(A)\"", "\"(A)\""},
      {"SAY\"HI", std::nullopt, std::nullopt},
      {"A\tB", std::nullopt, std::nullopt},
      {"A\nB", std::nullopt, std::nullopt},
      {"A\rB", std::nullopt, std::nullopt},
      {std::string("A\0B", 3), std::nullopt, std::nullopt},
      {"A\x7F", std::nullopt, std::nullopt},
      {"A B\"", std::nullopt, std::nullopt},  // refused even where quoting would start
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::QuoteDosWord(c.word, QuoteContext::kCommandLine), c.commandLine) << c.word;
    EXPECT_EQ(host::QuoteDosWord(c.word, QuoteContext::kBatchFile), c.batchFile) << c.word;
  }
}

// Each word comes back whole from the C runtime's splitting of a Windows
// command line: backslashes count only before a quote.
TEST(QuoteProgramWord, SplitBackAsTheWordItWas) {
  // The empty word needs quotes here, or it would vanish from the command line. In "C:\my dir\"
  // only the last backslash is doubled, because the closing quote follows it. In x\"y the
  // backslash before the quote is doubled and one more escapes the quote, making three. Without a
  // space, tab or quote the word stays bare.
  const struct {
    std::string word;
    std::string quoted;
  } cases[] = {
      {"plain", "plain"},
      {"C:\\dir\\file", "C:\\dir\\file"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"x\\\"y", "\"x\\\\\\\"y\""},
  };
  for (const auto& c : cases) EXPECT_EQ(host::QuoteProgramWord(c.word), c.quoted) << c.word;
}

}  // namespace
