// The line parser on its own: each line with the words, tail, redirections,
// echoed text and refusal it must give. The interpreter's runs (the other
// files here) show what comes of them; this table shows the reading itself,
// including the cases no run tells apart (a blank kept in the tail, a quoted
// empty word, a parameter that brings its own quotes).
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "outside/doscmd/line_parser.h"

namespace {

// A word as the table writes it: the text and whether it held a quoted part.
struct ExpectedWord {
  std::string text;
  bool literal = false;
  bool operator==(const ExpectedWord&) const = default;
};

void PrintTo(const ExpectedWord& word, std::ostream* out) {
  *out << '[' << word.text << ']' << (word.literal ? " quoted" : "");
}

struct Case {
  const char* what;
  std::string line;
  bool inBatch;  // read with the parameters below, as a batch file's line
  std::vector<ExpectedWord> words;
  std::string tail;
  std::vector<std::string> redirections;  // ">file", ">>file", "<file", in order
  std::string error;
  std::optional<std::string> expanded = std::nullopt;  // the echoed line; nullopt: the line itself
  bool silent = false;
};

// %0 to %2 of the batch cases: a plain word, one quoted by the caller, and
// one holding redirection and pipe signs.
const doscmd::BatchParameters kParameters = {
    {"GO", "GO", false}, {"a b", "\"a b\"", true}, {"x>y|z", "x>y|z", false}};

std::string Shown(const doscmd::Redirection& redirection) {
  switch (redirection.kind) {
    case doscmd::RedirectionKind::kOutput:
      return ">" + redirection.target;
    case doscmd::RedirectionKind::kAppend:
      return ">>" + redirection.target;
    case doscmd::RedirectionKind::kInput:
      return "<" + redirection.target;
  }
  return "?";
}

TEST(LineParser, ReadsWordsTailAndRedirections) {
  const std::string kNoFileName = "Syntax error: a redirection needs a file name";
  const std::string kPipe = "Pipes are not supported";
  const std::vector<Case> cases = {
      // Blanks and empty lines.
      {"empty line", "", false, {}, "", {}, ""},
      {"blanks only", " \t ", false, {}, "", {}, ""},
      {"one word", "dir", false, {{"dir"}}, "", {}, ""},
      {"blanks around words stay in the tail", "  dir  /w  ", false, {{"dir"}, {"/w"}}, "  /w  ", {}, ""},
      {"tab separates words", "\tdir\t*.*", false, {{"dir"}, {"*.*"}}, "\t*.*", {}, ""},
      // Quoting.
      {"quoted blank", "echo \"a b\" c", false, {{"echo"}, {"a b", true}, {"c"}}, " \"a b\" c", {}, ""},
      {"quotes inside a word", "type a\"b c\"d", false, {{"type"}, {"ab cd", true}}, " a\"b c\"d", {}, ""},
      {"unclosed quote ends with the line", "erase \"a b", false, {{"erase"}, {"a b", true}}, " \"a b", {}, ""},
      {"quoted empty word is a word", "echo \"\"", false, {{"echo"}, {"", true}}, " \"\"", {}, ""},
      {"quoted redirection sign", "echo \"a>b\" \"c<d\"", false, {{"echo"}, {"a>b", true}, {"c<d", true}},
       " \"a>b\" \"c<d\"", {}, ""},
      {"quoted pipe", "echo \"a|b\"", false, {{"echo"}, {"a|b", true}}, " \"a|b\"", {}, ""},
      // Redirections: never words, never in the tail.
      {"output", "dir >out", false, {{"dir"}}, " ", {">out"}, ""},
      {"output without blanks", "dir>out", false, {{"dir"}}, "", {">out"}, ""},
      {"blanks after the sign", "dir >  out", false, {{"dir"}}, " ", {">out"}, ""},
      {"append", "echo x >>log", false, {{"echo"}, {"x"}}, " x ", {">>log"}, ""},
      {"input and output", "sort <in >out", false, {{"sort"}}, "  ", {"<in", ">out"}, ""},
      {"redirection between words", "echo a >out b", false, {{"echo"}, {"a"}, {"b"}}, " a  b", {">out"}, ""},
      {"redirection first", ">out echo a", false, {{"echo"}, {"a"}}, " a", {">out"}, ""},
      {"quoted file name", "dir >\"my file\"", false, {{"dir"}}, " ", {">my file"}, ""},
      {"two outputs in order", "dir >a >>b", false, {{"dir"}}, "  ", {">a", ">>b"}, ""},
      {"a digit before the sign is a word", "dir 2>err", false, {{"dir"}, {"2"}}, " 2", {">err"}, ""},
      {"file name ends at the next sign", "dir >a<b", false, {{"dir"}}, " ", {">a", "<b"}, ""},
      // Refusals: the line stops where the fault is.
      {"output without a name", "dir >", false, {{"dir"}}, " ", {}, kNoFileName},
      {"blanks and no name", "dir >   ", false, {{"dir"}}, " ", {}, kNoFileName},
      {"sign after the sign", "dir > >x", false, {{"dir"}}, " ", {}, kNoFileName, "dir > "},
      {"input without a name", "sort <", false, {{"sort"}}, " ", {}, kNoFileName},
      {"pipe as the name", "dir >|x", false, {{"dir"}}, " ", {}, kNoFileName, "dir >"},
      {"quoted empty name", "dir >\"\"", false, {{"dir"}}, " ", {}, kNoFileName},
      {"pipe", "dir | more", false, {{"dir"}}, " ", {}, kPipe, "dir "},
      {"pipe without blanks", "dir|more", false, {{"dir"}}, "", {}, kPipe, "dir"},
      // "@", labels and REM.
      {"@ silences the line", "@echo off", false, {{"echo"}, {"off"}}, " off", {}, "", "echo off", true},
      {"blanks around @", "  @  dir", false, {{"dir"}}, "", {}, "", "    dir", true},
      {"label", ":label text", false, {}, "", {}, "", ""},
      {"REM reads nothing further", "rem > x | y", false, {{"REM"}}, "", {}, ""},
      {"REM by any case, after a tab", "Rem\tx", false, {{"REM"}}, "", {}, ""},
      {"REM alone", "REM", false, {{"REM"}}, "", {}, ""},
      {"a word beginning with REM", "remark a", false, {{"remark"}, {"a"}}, " a", {}, ""},
      // Percent signs: plain outside a batch file, parameters inside one.
      {"percent outside a batch file", "echo 100% %1", false, {{"echo"}, {"100%"}, {"%1"}}, " 100% %1", {}, ""},
      {"parameter", "echo %0", true, {{"echo"}, {"GO"}}, " GO", {}, "", "echo GO"},
      {"parameter keeps the caller's quotes", "erase %1", true, {{"erase"}, {"a b", true}}, " \"a b\"", {}, "",
       "erase \"a b\""},
      {"parameter's signs are text", "echo %2", true, {{"echo"}, {"x>y|z"}}, " x>y|z", {}, "", "echo x>y|z"},
      {"parameter inside a word", "erase %0\\*.*", true, {{"erase"}, {"GO\\*.*"}}, " GO\\*.*", {}, "",
       "erase GO\\*.*"},
      {"doubled percent", "echo 50%%", true, {{"echo"}, {"50%"}}, " 50%", {}, "", "echo 50%"},
      {"missing parameter is nothing", "echo %9", true, {{"echo"}}, " ", {}, "", "echo "},
      {"percent at the end", "echo 5%", true, {{"echo"}, {"5%"}}, " 5%", {}, ""},
      {"parameter as a file name", "dir >%0.TXT", true, {{"dir"}}, " ", {">GO.TXT"}, "", "dir >GO.TXT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": [" + c.line + "]");
    const doscmd::ParsedLine parsed = doscmd::ParseLine(c.line, c.inBatch ? &kParameters : nullptr);
    std::vector<ExpectedWord> words;
    for (const doscmd::Word& word : parsed.words) words.push_back({word.text, word.literal});
    std::vector<std::string> redirections;
    for (const doscmd::Redirection& redirection : parsed.redirections) redirections.push_back(Shown(redirection));
    EXPECT_EQ(words, c.words);
    EXPECT_EQ(parsed.tail, c.tail);
    EXPECT_EQ(redirections, c.redirections);
    EXPECT_EQ(parsed.error, c.error);
    EXPECT_EQ(parsed.expanded, c.expanded.value_or(c.line));
    EXPECT_EQ(parsed.silent, c.silent);
  }
}

}  // namespace
