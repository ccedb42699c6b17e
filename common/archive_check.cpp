// Parsing erase scripts and checking them against the archive's central
// directory before anything is erased.
#include "common/archive_check.h"

#include <sys/stat.h>
#include <zip.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "host/dos_path.h"
#include "host/dos_quote.h"

namespace common {

namespace {

constexpr std::array<std::string_view, 4> kScriptHeader = {
    "Echo off", "CLS", "Echo Trovex  \u2261  Subdirectory Shrinker", "Echo Cleanup in Process!"};
constexpr std::string_view kEraseWord = "Erase ";

// The lines of a text; nullopt when its last line has no line end (a script
// cut short, for instance by a full disk). CR LF and LF both end a line.
std::optional<std::vector<std::string_view>> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end + 1);
  }
  return lines;
}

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

std::optional<std::string> ReadRegularFile(const std::string& hostPath) {
  struct stat status {};
  if (lstat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::ifstream in(hostPath, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  if (!in) return std::nullopt;
  return content.str();
}

struct ArchivedFile {
  long long size = 0;
  long long mtime = 0;
};

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The time of an entry: the exact time of its extended-timestamp field when
// it has one, else its DOS date and time.
long long EntryTime(zip_t* archive, zip_uint64_t index, const zip_stat_t& status) {
  zip_uint16_t length = 0;
  const zip_uint8_t* field =
      zip_file_extra_field_get_by_id(archive, index, 0x5455, 0, &length, ZIP_FL_CENTRAL);
  if (field != nullptr && length >= 5 && (field[0] & 1) != 0) {
    const auto mtime = static_cast<std::int32_t>(field[1] | field[2] << 8 | field[3] << 16 |
                                                 static_cast<zip_uint32_t>(field[4]) << 24);
    return mtime;
  }
  return status.mtime;
}

// The archive's files by raw name, from its central directory.
std::optional<std::map<std::string, ArchivedFile>> ReadArchiveFiles(const std::string& hostPath,
                                                                    std::string& reason) {
  int error = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(hostPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!archive) {
    reason = "the archive can't be read";
    return std::nullopt;
  }
  std::map<std::string, ArchivedFile> files;
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t status;
    if (zip_stat_index(archive.get(), index, ZIP_FL_ENC_RAW, &status) != 0) {
      reason = "an archive entry can't be read";
      return std::nullopt;
    }
    files[status.name] = {static_cast<long long>(status.size), EntryTime(archive.get(), index, status)};
  }
  return files;
}

// Equal within DOS precision: an odd number of seconds is stored as the even
// second before or after it.
bool SameDosTime(long long archived, long long actual) {
  const long long difference = archived > actual ? archived - actual : actual - archived;
  return difference == 0 || (difference == 1 && actual % 2 != 0);
}

// The file as it lies on disk now must still be the one archived; a file
// that is gone needs nothing.
bool DiskCopyMatches(const std::string& dosPath, const ArchivedFile& archived) {
  std::optional<std::string> hostPath = host::ToHostPath(dosPath);
  if (!hostPath) return false;
  struct stat status {};
  if (lstat(hostPath->c_str(), &status) != 0) return errno == ENOENT;
  return status.st_size == archived.size && SameDosTime(archived.mtime, status.st_mtime);
}

}  // namespace

std::optional<EraseScriptLines> ParseEraseScript(std::string_view text) {
  std::optional<std::vector<std::string_view>> lines = SplitLines(text);
  if (!lines) return std::nullopt;
  EraseScriptLines script;
  size_t first = 0;
  if (!lines->empty() && (*lines)[0] == kScriptHeader[0]) {
    if (lines->size() < kScriptHeader.size()) return std::nullopt;
    for (size_t i = 0; i < kScriptHeader.size(); ++i) {
      if ((*lines)[i] != kScriptHeader[i]) return std::nullopt;
    }
    script.hasHeader = true;
    first = kScriptHeader.size();
  }
  for (size_t i = first; i < lines->size(); ++i) {
    std::string_view line = (*lines)[i];
    if (!line.starts_with(kEraseWord)) return std::nullopt;
    std::optional<std::string> name = UnquoteBatchWord(line.substr(kEraseWord.size()));
    if (!name) return std::nullopt;
    script.fileDosPaths.push_back(std::move(*name));
  }
  return script;
}

bool IsLeftoverEraseScript(const std::string& hostPath) {
  std::optional<std::string> text = ReadRegularFile(hostPath);
  if (!text) return false;
  std::optional<EraseScriptLines> script = ParseEraseScript(*text);
  return script && script->hasHeader;
}

ArchiveCheck CheckArchiveCoversScript(const std::string& scriptHostPath, const std::string& archiveHostPath,
                                      std::string_view subdirectoryDosPath) {
  ArchiveCheck check;
  std::optional<std::string> text = ReadRegularFile(scriptHostPath);
  if (!text) return {false, "the erase script can't be read"};
  std::optional<EraseScriptLines> script = ParseEraseScript(*text);
  if (!script) return {false, "the erase script holds a line it should not"};
  std::optional<std::map<std::string, ArchivedFile>> files = ReadArchiveFiles(archiveHostPath, check.reason);
  if (!files) return check;

  std::string prefix(subdirectoryDosPath);
  if (!prefix.ends_with('\\')) prefix += '\\';
  for (const std::string& dosPath : script->fileDosPaths) {
    if (!dosPath.starts_with(prefix)) return {false, dosPath + " lies outside the subdirectory"};
    std::string relative = dosPath.substr(prefix.size());
    for (char& c : relative) c = (c == '\\') ? '/' : c;
    auto found = files->find(relative);
    if (found == files->end()) return {false, dosPath + " is not in the archive"};
    const ArchivedFile& archived = found->second;
    if (!DiskCopyMatches(dosPath, archived)) return {false, dosPath + " differs from its archived copy"};
  }
  return {true, ""};
}

}  // namespace common
