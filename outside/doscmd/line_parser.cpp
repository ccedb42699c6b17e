// The command-line reader: one pass over the line that splits words at
// unquoted blanks, cuts out "<", ">" and ">>" with their file names, refuses
// a pipe, and substitutes batch parameters as it goes.
#include "outside/doscmd/line_parser.h"

#include <cstddef>

namespace doscmd {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool EndsUnquotedWord(char c) { return IsBlank(c) || c == '>' || c == '<' || c == '|'; }

bool IsRemWord(std::string_view text) {
  if (text.size() < 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if ((text[i] | 0x20) != "rem"[i]) return false;
  }
  return text.size() == 3 || IsBlank(text[3]);
}

class LineScanner {
 public:
  LineScanner(std::string_view line, const BatchParameters* parameters) : line_(line), parameters_(parameters) {}

  ParsedLine Parse() {
    SkipBlanks(false);
    if (pos_ < line_.size() && line_[pos_] == '@') {
      result_.silent = true;
      ++pos_;
      SkipBlanks(false);
    }
    if (pos_ < line_.size() && line_[pos_] == ':') return std::move(result_);  // a label
    if (IsRemWord(line_.substr(pos_))) {
      result_.words.push_back({"REM", "REM", false});
      result_.expanded = line_.substr(pos_);
      return std::move(result_);
    }
    while (result_.error.empty()) {
      SkipBlanks(!result_.words.empty());
      if (pos_ >= line_.size()) break;
      char c = line_[pos_];
      if (c == '|') {
        result_.error = "Pipes are not supported";
      } else if (c == '>' || c == '<') {
        ReadRedirection();
      } else {
        Word word = ReadWord(!result_.words.empty());
        if (!word.text.empty() || word.literal) result_.words.push_back(std::move(word));
      }
    }
    return std::move(result_);
  }

 private:
  // Appends text to the echoed line and, when asked, to the tail.
  void Emit(std::string_view text, bool toTail) {
    result_.expanded += text;
    if (toTail) result_.tail += text;
  }

  void SkipBlanks(bool toTail) {
    while (pos_ < line_.size() && IsBlank(line_[pos_])) Emit(line_.substr(pos_++, 1), toTail);
  }

  // Reads one word from pos_: up to an unquoted blank, "<", ">" or "|", or
  // the end of the line (which also closes an unclosed quote).
  Word ReadWord(bool toTail) {
    Word word;
    bool inQuote = false;
    while (pos_ < line_.size()) {
      char c = line_[pos_];
      if (!inQuote && EndsUnquotedWord(c)) break;
      if (c == '"') {
        inQuote = !inQuote;
        word.literal = true;
        Append(word, "\"", "", toTail);
        ++pos_;
      } else if (parameters_ != nullptr && c == '%' && pos_ + 1 < line_.size() && line_[pos_ + 1] == '%') {
        Append(word, "%", "%", toTail);
        pos_ += 2;
      } else if (parameters_ != nullptr && c == '%' && pos_ + 1 < line_.size() && line_[pos_ + 1] >= '0' &&
                 line_[pos_ + 1] <= '9') {
        std::size_t index = static_cast<std::size_t>(line_[pos_ + 1] - '0');
        if (index < parameters_->size()) {
          const Word& parameter = (*parameters_)[index];
          Append(word, parameter.raw, parameter.text, toTail);
          word.literal = word.literal || parameter.literal;
        }
        pos_ += 2;
      } else {
        Append(word, line_.substr(pos_, 1), line_.substr(pos_, 1), toTail);
        ++pos_;
      }
    }
    return word;
  }

  void Append(Word& word, std::string_view raw, std::string_view text, bool toTail) {
    word.raw += raw;
    word.text += text;
    Emit(raw, toTail);
  }

  // Reads "<", ">" or ">>" and the file name after it, which may follow
  // after blanks. None of it belongs to the tail.
  void ReadRedirection() {
    RedirectionKind kind = RedirectionKind::kInput;
    if (line_[pos_] == '>') {
      bool append = pos_ + 1 < line_.size() && line_[pos_ + 1] == '>';
      kind = append ? RedirectionKind::kAppend : RedirectionKind::kOutput;
      Emit(append ? ">>" : ">", false);
      pos_ += append ? 2 : 1;
    } else {
      Emit("<", false);
      ++pos_;
    }
    SkipBlanks(false);
    if (pos_ >= line_.size() || line_[pos_] == '>' || line_[pos_] == '<' || line_[pos_] == '|') {
      result_.error = "Syntax error: a redirection needs a file name";
      return;
    }
    Word target = ReadWord(false);
    if (target.text.empty()) {
      result_.error = "Syntax error: a redirection needs a file name";
      return;
    }
    result_.redirections.push_back({kind, std::move(target.text)});
  }

  std::string_view line_;
  const BatchParameters* parameters_;
  std::size_t pos_ = 0;
  ParsedLine result_;
};

}  // namespace

ParsedLine ParseLine(std::string_view line, const BatchParameters* parameters) {
  return LineScanner(line, parameters).Parse();
}

}  // namespace doscmd
