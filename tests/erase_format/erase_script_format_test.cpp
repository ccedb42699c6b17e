// The erase script's format: the erase line the generator writes, the
// parser, which accepts exactly what the generator writes, with quoting and
// "%%" undone (any other line stops the script), the streaming reader, and
// the test that tells a leftover script of ours from a user's file.
#include <gtest/gtest.h>

#include "erase_format/erase_script_format.h"
#include "host/file_open.h"
#include "host/unique_fd.h"
#include "tests/support/temp_tree.h"

namespace {

const std::string kHeader = erase_format::HeaderText();

struct ParseCase {
  const char* what;
  std::string text;
  bool parses;
  bool hasHeader;
  std::vector<std::string> files;
};

TEST(ParseEraseScript, AcceptsOnlyWhatTheGeneratorWrites) {
  const ParseCase cases[] = {
      {"header only", kHeader, true, true, {}},
      {"empty script", "", true, false, {}},
      {"plain names",
       kHeader + "Erase C:\\W\\G\\A.TXT\r\nErase C:\\W\\G\\S\\B\r\n",
       true,
       true,
       {"C:\\W\\G\\A.TXT", "C:\\W\\G\\S\\B"}},
      {"without header", "Erase C:\\W\\G\\A.TXT\r\n", true, false, {"C:\\W\\G\\A.TXT"}},
      {"LF line ends", "Erase C:\\W\\A\n", true, false, {"C:\\W\\A"}},
      {"quoted blank", "Erase \"C:\\W\\MY FILE.TXT\"\r\n", true, false, {"C:\\W\\MY FILE.TXT"}},
      {"doubled percent", "Erase \"C:\\W\\100%%.TXT\"\r\n", true, false, {"C:\\W\\100%.TXT"}},
      {"four percents", "Erase \"C:\\W\\%%%%x\"\r\n", true, false, {"C:\\W\\%%x"}},
      {"special characters", "Erase \"C:\\W\\a&b(1);c=d^e,f\"\r\n", true, false, {"C:\\W\\a&b(1);c=d^e,f"}},
      // What the generator never writes is refused as a whole.
      {"single percent in quotes", "Erase \"C:\\W\\100%.TXT\"\r\n", false, false, {}},
      {"unquoted percent", "Erase C:\\W\\%1\r\n", false, false, {}},
      {"unquoted blank", "Erase C:\\W\\A B\r\n", false, false, {}},
      {"unquoted redirection", "Erase C:\\W\\A>B\r\n", false, false, {}},
      {"needless quotes", "Erase \"C:\\W\\A.TXT\"\r\n", false, false, {}},
      {"unclosed quote", "Erase \"C:\\W\\A B\r\n", false, false, {}},
      {"quote inside", "Erase \"C:\\W\\A\"B\"\r\n", false, false, {}},
      {"empty name", "Erase \r\n", false, false, {}},
      {"another command", kHeader + "Erase C:\\W\\A\r\nDEL C:\\W\\*.*\r\n", false, false, {}},
      {"error line instead", "Error opening StdErr\r\n", false, false, {}},
      {"header cut short", "Echo off\r\nCLS\r\n", false, false, {}},
      {"last line cut short", "Erase C:\\W\\A\r\nErase C:\\W\\LONGNA", false, false, {}},
      {"header lines later", "Erase C:\\W\\A\r\nCLS\r\n", false, false, {}},
      {"lower-case erase", "erase C:\\W\\A\r\n", false, false, {}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<erase_format::EraseScriptLines> script = erase_format::ParseEraseScript(c.text);
    ASSERT_EQ(script.has_value(), c.parses);
    if (!script) continue;
    EXPECT_EQ(script->hasHeader, c.hasHeader);
    EXPECT_EQ(script->fileDosPaths, c.files);
  }
}

// The erase line of a name reads back as that name, whatever it holds; a
// name no quoting can carry gets no line at all.
TEST(EraseLine, ReadsBackAsTheSameName) {
  const struct {
    const char* name;
    std::optional<std::string> line;
  } cases[] = {
      {"C:\\W\\A.TXT", "Erase C:\\W\\A.TXT"},
      {"C:\\W\\MY FILE", "Erase \"C:\\W\\MY FILE\""},
      {"C:\\W\\100%.TXT", "Erase \"C:\\W\\100%%.TXT\""},
      {"C:\\W\\%1", "Erase \"C:\\W\\%%1\""},
      {"C:\\W\\a>b&c", "Erase \"C:\\W\\a>b&c\""},
      {"C:\\W\\x*y?", "Erase \"C:\\W\\x*y?\""},
      {"C:\\W\\say \"hi\"", std::nullopt},
      {"C:\\W\\line\nbreak", std::nullopt},
      {"C:\\W\\tab\there", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> line = erase_format::EraseLine(c.name);
    EXPECT_EQ(line, c.line);
    if (!line) continue;
    const std::optional<erase_format::EraseScriptLines> script =
        erase_format::ParseEraseScript(kHeader + *line + std::string(erase_format::kLineEnd));
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(script->fileDosPaths, std::vector<std::string>{c.name});
  }
}

// A script of ours left by a crashed run, cut short anywhere, is recognised;
// anything else of that name is the user's.
TEST(IsLeftoverEraseScript, TellsOurScriptFromAUsersFile) {
  const struct {
    const char* what;
    std::string content;
    bool ours;
  } cases[] = {
      {"complete script", kHeader + "Erase C:\\W\\A\r\n", true},
      {"cut in an erase line", kHeader + "Erase C:\\W\\LONGNA", true},
      {"cut in the header", "Echo off\r\nCL", true},
      {"empty, made by the redirection", "", true},
      {"without header", "Erase C:\\W\\A\r\n", false},
      {"a user's batch file", "@echo off\r\ncopy a b\r\n", false},
      {"a user's file that starts like ours", "Echo off\r\ncopy a b\r\n", false},
  };
  testsupport::TempTree tree;
  auto leftover = [&](const std::string& name) {
    const host::UniqueFd fd = host::OpenForReadingNoFollow(tree / name);
    return erase_format::IsLeftoverEraseScript(fd.get());
  };
  for (const auto& c : cases) {
    tree.WriteFile("SUBDEL.BAT", c.content);
    EXPECT_EQ(leftover("SUBDEL.BAT"), c.ours) << c.what;
  }
  // Only a regular file counts.
  tree.MakeDirectory("DIR.BAT");
  EXPECT_FALSE(leftover("DIR.BAT"));
  EXPECT_FALSE(leftover("MISSING.BAT"));
}

// A line read again by its offset gives the name the stream gave, whether
// it fits one read of a line or takes several, and whatever line follows.
TEST(EraseScriptReader, ALineReadAgainGivesTheSameName) {
  std::vector<std::string> names;
  for (std::size_t length : {1u, 200u, 242u, 243u, 244u, 250u, 500u, 5000u, 3u}) {
    names.push_back("C:\\W\\" + std::string(length, 'N'));
  }
  std::string text = kHeader;
  for (const std::string& name : names) text += "Erase " + name + "\r\n";
  testsupport::TempTree tree;
  tree.WriteFile("SUBDEL.BAT", text);
  erase_format::EraseScriptReader script;
  ASSERT_TRUE(script.Open(tree / "SUBDEL.BAT"));
  std::vector<std::uint64_t> offsets;
  std::uint64_t offset = 0;
  while (std::optional<std::string> name = script.Next(offset)) {
    ASSERT_LT(offsets.size(), names.size());
    EXPECT_EQ(*name, names[offsets.size()]);
    offsets.push_back(offset);
  }
  ASSERT_TRUE(script.complete());
  ASSERT_EQ(offsets.size(), names.size());
  for (std::size_t i = offsets.size(); i-- > 0;) EXPECT_EQ(script.NameAt(offsets[i]), names[i]) << names[i].size();
}

}  // namespace
