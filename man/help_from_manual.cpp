// help_from_manual PAGE HEADER: writes the --help text of a program, made
// from its manual page, as a C++ header that defines kHelpText. The page is
// the one source of both texts, so the help can't say what the manual
// doesn't.
//
// The help holds the synopsis as "Usage:" lines, the summary of the NAME
// section, then the sections a user types or reads back (OPTIONS, KEYS,
// COMMANDS, EXIT STATUS, ENVIRONMENT), as plain text filled to 79 columns.
// Only the part of the man macros the pages use is read; anything else in
// those sections stops the build with the line that holds it.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kWidth = 79;
constexpr std::size_t kIndent = 2;
constexpr std::size_t kLongestTagBesideItsText = 10;  // longer tags get a line of their own

const std::set<std::string> kHelpSections = {"OPTIONS", "KEYS", "COMMANDS", "EXIT STATUS", "ENVIRONMENT"};

// One paragraph of a section: text, or a tag and its text (.TP). A synopsis
// paragraph keeps its .br breaks as separate lines.
struct Paragraph {
  std::string tag;
  std::vector<std::string> lines{""};
  bool tagPending = false;  // .TP seen, its tag line not yet
};

struct Section {
  std::string name;
  std::vector<Paragraph> paragraphs;
};

[[noreturn]] void Fail(std::size_t lineNumber, const std::string& line, const std::string& why) {
  throw std::runtime_error("line " + std::to_string(lineNumber) + ": " + why + ": " + line);
}

// The text of an escape sequence at text[at] == '\\'; at moves past it.
std::string Escape(const std::string& text, std::size_t& at) {
  const char kind = at + 1 < text.size() ? text[at + 1] : '\0';
  at += 2;
  switch (kind) {
    case '-': return "-";
    case 'e': case '\\': return "\\";
    case '&': return "";
    case ' ': return " ";
    case 'f':  // a font change: plain text has one font
      if (at < text.size() && std::string("BIRP").find(text[at]) != std::string::npos) {
        ++at;
        return "";
      }
      break;
    case '(':
      if (text.compare(at, 2, "dq") == 0) {
        at += 2;
        return "\"";
      }
      break;
  }
  throw std::invalid_argument("an escape help_from_manual does not know");
}

std::string PlainText(const std::string& text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '\\') {
      plain += Escape(text, at);
    } else {
      plain += text[at++];
    }
  }
  return plain;
}

// A macro's arguments: words split at blanks, "quoted words" kept whole.
std::vector<std::string> Arguments(const std::string& rest) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < rest.size()) {
    if (rest[at] == ' ') {
      ++at;
    } else if (rest[at] == '"') {
      const std::size_t end = rest.find('"', at + 1);
      words.push_back(rest.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
      at = end == std::string::npos ? rest.size() : end + 1;
    } else {
      const std::size_t end = std::min(rest.find(' ', at), rest.size());
      words.push_back(rest.substr(at, end - at));
      at = end;
    }
  }
  return words;
}

// The text a font macro shows: .B and .I join their words with blanks; the
// alternating ones (.BR, .IR, .RB, ...) join them without.
std::string FontMacroText(const std::string& macro, const std::vector<std::string>& words) {
  std::string text;
  const std::string separator = macro.size() == 1 ? " " : "";
  for (std::size_t i = 0; i < words.size(); ++i) text += (i == 0 ? "" : separator) + PlainText(words[i]);
  return text;
}

bool IsFontMacro(const std::string& macro) {
  static const std::set<std::string> kFontMacros = {"B", "I", "BR", "RB", "IR", "RI", "BI", "IB"};
  return kFontMacros.count(macro) > 0;
}

void AddText(Section& section, const std::string& text) {
  if (section.paragraphs.empty()) section.paragraphs.emplace_back();
  Paragraph& paragraph = section.paragraphs.back();
  if (paragraph.tagPending) {
    paragraph.tag = text;
    paragraph.tagPending = false;
    return;
  }
  std::string& line = paragraph.lines.back();
  line += (line.empty() ? "" : " ") + text;
}

// The page's sections with their paragraphs, as far as the help needs them.
std::vector<Section> ReadSections(std::istream& page) {
  std::vector<Section> sections;
  std::string line;
  for (std::size_t number = 1; std::getline(page, line); ++number) {
    try {
      if (line.rfind(".\\\"", 0) == 0 || line.rfind(".TH", 0) == 0) continue;
      if (line.rfind(".SH", 0) == 0) {
        sections.push_back({FontMacroText("B", Arguments(line.substr(3))), {}});
        continue;
      }
      if (sections.empty()) Fail(number, line, "text before the first section");
      Section& section = sections.back();
      const bool wanted = section.name == "NAME" || section.name == "SYNOPSIS" || kHelpSections.count(section.name);
      if (!wanted) continue;
      if (line.empty() || line[0] != '.') {
        AddText(section, PlainText(line));
        continue;
      }
      const std::size_t end = std::min(line.find(' '), line.size());
      const std::string macro = line.substr(1, end - 1);
      if (IsFontMacro(macro)) {
        AddText(section, FontMacroText(macro, Arguments(line.substr(end))));
      } else if (macro == "PP" || macro == "LP" || macro == "P") {
        section.paragraphs.emplace_back();
      } else if (macro == "TP") {
        section.paragraphs.emplace_back();
        section.paragraphs.back().tagPending = true;
      } else if (macro == "br") {
        if (section.paragraphs.empty()) section.paragraphs.emplace_back();
        section.paragraphs.back().lines.emplace_back();
      } else {
        Fail(number, line, "a request help_from_manual does not know");
      }
    } catch (const std::invalid_argument& error) {
      Fail(number, line, error.what());
    }
  }
  return sections;
}

// Words filled into lines of kWidth columns, each line starting with
// indent blanks; the first line may already hold a start (a tag).
std::string Fill(const std::string& text, std::size_t indent, std::string first) {
  std::string filled;
  std::string line = first.empty() ? std::string(indent, ' ') : first;
  bool lineHasWords = false;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    if (lineHasWords && line.size() + 1 + word.size() > kWidth) {
      filled += line + "\n";
      line = std::string(indent, ' ');
      lineHasWords = false;
    }
    line += (lineHasWords ? " " : "") + word;
    lineHasWords = true;
  }
  return filled + line + "\n";
}

// Columns (in UTF-8 characters) a text takes.
std::size_t Columns(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string RenderSection(const Section& section) {
  std::size_t tagWidth = 0;
  for (const Paragraph& paragraph : section.paragraphs) {
    if (Columns(paragraph.tag) <= kLongestTagBesideItsText) tagWidth = std::max(tagWidth, Columns(paragraph.tag));
  }
  const std::size_t textColumn = kIndent + tagWidth + 2;
  std::string heading = section.name;
  std::transform(heading.begin() + 1, heading.end(), heading.begin() + 1, [](char c) { return std::tolower(c); });
  std::string text = heading + ":\n";
  for (const Paragraph& paragraph : section.paragraphs) {
    const std::string& body = paragraph.lines.front();
    if (paragraph.tag.empty()) {
      if (!body.empty()) text += Fill(body, kIndent, "");
      continue;
    }
    const std::string tag = std::string(kIndent, ' ') + paragraph.tag;
    if (Columns(paragraph.tag) <= kLongestTagBesideItsText) {
      text += Fill(body, textColumn, tag + std::string(textColumn - Columns(tag), ' '));
    } else {
      text += tag + "\n" + Fill(body, textColumn, "");
    }
  }
  return text;
}

std::string HelpText(const std::vector<Section>& sections) {
  std::string usage;
  std::string summary;
  std::string program;
  for (const Section& section : sections) {
    if (section.name == "SYNOPSIS" && !section.paragraphs.empty()) {
      for (const std::string& line : section.paragraphs.front().lines) {
        usage += (usage.empty() ? "Usage: " : "   or: ") + line + "\n";
      }
    } else if (section.name == "NAME" && !section.paragraphs.empty()) {
      const std::string& line = section.paragraphs.front().lines.front();
      const std::size_t dash = line.find(" - ");
      if (dash == std::string::npos) throw std::runtime_error("the NAME section has no \"NAME \\- summary\" line");
      program = line.substr(0, dash);
      summary = line.substr(dash + 3);
      summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    }
  }
  if (usage.empty() || summary.empty()) throw std::runtime_error("the page needs a NAME and a SYNOPSIS section");
  std::string text = usage + Fill(summary + ".", 0, "");
  for (const Section& section : sections) {
    if (kHelpSections.count(section.name)) text += "\n" + RenderSection(section);
  }
  return text + "\nSee " + program + "(1) for the whole manual.\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: help_from_manual PAGE HEADER\n";
    return 2;
  }
  std::ifstream page(argv[1]);
  if (!page) {
    std::cerr << "help_from_manual: can't read " << argv[1] << "\n";
    return 1;
  }
  try {
    const std::string help = HelpText(ReadSections(page));
    std::ofstream header(argv[2]);
    header << "// Made by help_from_manual from " << argv[1] << ": edit the manual page, not this file.\n"
           << "#pragma once\n\n"
           << "inline constexpr char kHelpText[] = R\"help(" << help << ")help\";\n";
    header.close();
    if (!header) throw std::runtime_error(std::string("can't write ") + argv[2]);
  } catch (const std::exception& error) {
    std::cerr << "help_from_manual: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
