// The erase line, the erase-script parser and reader, and the leftover test.
#include "erase_format/erase_script_format.h"

#include <algorithm>
#include <cerrno>

#include <zlib.h>

#include "host/dos_quote.h"
#include "host/fd_io.h"
#include "host/file_open.h"

namespace erase_format {

namespace {

constexpr std::string_view kEraseWord = "Erase ";
// What one read takes of a script, and of a line read again by its offset:
// the check reads each line again, so a piece is about as long as most
// lines (a longer one takes more pieces).
constexpr std::size_t kReadPiece = 256u << 10;
constexpr std::size_t kLinePiece = 256;

// The name an erase line's word stands for: quotes removed and "%%" made "%"
// inside them. nullopt unless quoting that name again gives the word back
// exactly, which is what makes the interpreter read it as this one name.
std::optional<std::string> UnquoteBatchWord(std::string_view word) {
  std::string name;
  if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
    std::string_view inner = word.substr(1, word.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
      name += inner[i];
      if (inner[i] == '%' && i + 1 < inner.size() && inner[i + 1] == '%') ++i;
    }
  } else {
    name = word;
  }
  if (name.empty() || host::QuoteDosWord(name, host::QuoteContext::kBatchFile) != word) return std::nullopt;
  return name;
}

// Takes the line after line (its line end not included) by the rules of
// ParseEraseScript: false when it breaks them; name gets an erase line's
// name and stays empty for a header line. headerLines counts the header's
// lines taken.
bool TakeLine(std::string_view line, std::size_t& lineNumber, std::size_t& headerLines,
              std::optional<std::string>& name) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t number = lineNumber++;
  if ((number == 0 && line == kHeaderLines[0]) || (headerLines > 0 && headerLines < kHeaderLines.size())) {
    if (line != kHeaderLines[headerLines]) return false;
    ++headerLines;
    return true;
  }
  if (!line.starts_with(kEraseWord)) return false;
  name = UnquoteBatchWord(line.substr(kEraseWord.size()));
  return name.has_value();
}

// True unless the script ended inside its header.
bool HeaderComplete(std::size_t headerLines) { return headerLines == 0 || headerLines == kHeaderLines.size(); }

}  // namespace

std::string HeaderText() {
  std::string text;
  for (std::string_view line : kHeaderLines) text.append(line).append(kLineEnd);
  return text;
}

std::optional<std::string> EraseLine(std::string_view fullPath) {
  std::optional<std::string> word = host::QuoteDosWord(fullPath, host::QuoteContext::kBatchFile);
  if (!word) return std::nullopt;
  return std::string(kEraseWord) + *word;
}

std::optional<std::string> PathBelow(std::string_view dosPath, std::string_view subdirectoryDosPath) {
  if (!subdirectoryDosPath.ends_with('\\')) {
    if (!dosPath.starts_with(subdirectoryDosPath) || dosPath.size() <= subdirectoryDosPath.size() ||
        dosPath[subdirectoryDosPath.size()] != '\\') {
      return std::nullopt;
    }
    dosPath.remove_prefix(subdirectoryDosPath.size() + 1);
  } else {
    if (!dosPath.starts_with(subdirectoryDosPath)) return std::nullopt;
    dosPath.remove_prefix(subdirectoryDosPath.size());
  }
  if (dosPath.empty()) return std::nullopt;
  std::string path(dosPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::optional<EraseScriptLines> ParseEraseScript(std::string_view text) {
  EraseScriptLines script;
  std::size_t line = 0;
  std::size_t headerLines = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    std::optional<std::string> name;
    if (!TakeLine(text.substr(0, end), line, headerLines, name)) return std::nullopt;
    if (name) script.fileDosPaths.push_back(std::move(*name));
    text.remove_prefix(end + 1);
  }
  if (!HeaderComplete(headerLines)) return std::nullopt;
  script.hasHeader = headerLines > 0;
  return script;
}

bool EraseScriptReader::Open(const std::string& hostPath) {
  fd_ = host::OpenForReadingNoFollow(hostPath);
  return fd_.valid() && host::IsRegularFile(fd_.get());
}

bool EraseScriptReader::OpenDescriptor(int fd) {
  fd_ = host::DuplicateDescriptor(fd);
  return fd_.valid() && host::IsRegularFile(fd_.get());
}

bool EraseScriptReader::Fill() {
  buffer_.erase(0, at_);
  bufferStart_ += at_;
  at_ = 0;
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kReadPiece);
  const std::ptrdiff_t n = host::ReadAt(fd_.get(), buffer_.data() + had, kReadPiece, readOffset_);
  buffer_.resize(had + static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 0)));
  if (n > 0) {
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, reinterpret_cast<const Bytef*>(buffer_.data() + had), static_cast<uInt>(n)));
    readOffset_ += static_cast<std::uint64_t>(n);
  }
  readFailed_ = n < 0;
  return n > 0;
}

std::optional<std::string> EraseScriptReader::Next(std::uint64_t& offset) {
  for (;;) {
    std::size_t end = buffer_.find('\n', at_);
    while (end == std::string::npos) {
      const std::size_t searched = buffer_.size() - at_;
      if (!fd_.valid() || !Fill()) {
        complete_ = !readFailed_ && fd_.valid() && buffer_.size() == at_ && HeaderComplete(headerLines_);
        return std::nullopt;
      }
      end = buffer_.find('\n', searched);
    }
    offset = bufferStart_ + at_;
    std::optional<std::string> name;
    const bool kept = TakeLine(std::string_view(buffer_).substr(at_, end - at_), line_, headerLines_, name);
    at_ = end + 1;
    if (!kept) return std::nullopt;
    if (name) return name;
  }
}

std::optional<std::string> EraseScriptReader::NameAt(std::uint64_t offset) const {
  std::string text;
  for (;;) {
    const std::size_t had = text.size();
    text.resize(had + kLinePiece);
    const std::ptrdiff_t n = host::ReadAt(fd_.get(), text.data() + had, kLinePiece, offset + had);
    if (n <= 0) return std::nullopt;
    text.resize(had + static_cast<std::size_t>(n));
    if (const std::size_t end = text.find('\n', had); end != std::string::npos) {
      text.resize(end);
      break;
    }
  }
  std::size_t line = kHeaderLines.size();  // past any header: only an erase line is taken
  std::size_t headerLines = 0;
  std::optional<std::string> name;
  if (!TakeLine(text, line, headerLines, name)) return std::nullopt;
  return name;
}

bool ForEachEraseName(int fd, const std::function<void(const std::string&)>& visit) {
  EraseScriptReader script;
  if (!script.OpenDescriptor(fd)) return false;
  std::uint64_t offset = 0;
  while (std::optional<std::string> name = script.Next(offset)) visit(*name);
  return script.complete();
}

bool IsLeftoverEraseScript(int fd) {
  const std::string header = HeaderText();
  if (!host::IsRegularFile(fd)) return false;
  // Longer than the header or not, its start tells: what it holds up to the
  // header's length, read to the end of the file or of the header.
  std::string start(header.size(), '\0');
  std::size_t done = 0;
  while (done < start.size()) {
    const std::ptrdiff_t got = host::ReadAt(fd, start.data() + done, start.size() - done, done);
    if (got < 0) return false;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  start.resize(done);
  return header.starts_with(start);
}

}  // namespace erase_format
