// libzip-backed archive reading.
#include "zipread/archive_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace zipread {

namespace {

constexpr zip_uint16_t kTimeExtraId = 0x5455;

std::string ZipErrorText(int code) {
  if (code == ZIP_ER_EXISTS) return "two entries have the same name, so the archive can't be read safely";
  if (code == ZIP_ER_INCONS) return "the archive is inconsistent: its directory disagrees with its contents";
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Archives up to this size are read from memory: reading many small entries
// through the file costs several system calls each.
constexpr off_t kMapLimit = 64 << 20;

}  // namespace

// A read-only mapping of a small archive file.
struct ArchiveMapping {
  void* data = nullptr;
  std::size_t size = 0;
  ~ArchiveMapping() {
    if (data != nullptr) munmap(data, size);
  }
};

namespace {

std::unique_ptr<ArchiveMapping> MapSmallArchive(const std::string& hostPath) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  std::unique_ptr<ArchiveMapping> mapping;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMapLimit) {
    void* data = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data != MAP_FAILED) {
      mapping = std::make_unique<ArchiveMapping>();
      mapping->data = data;
      mapping->size = static_cast<std::size_t>(st.st_size);
    }
  }
  close(fd);
  return mapping;
}

// Opens from the mapping when there is one, else from the file.
zip* OpenZip(const std::string& hostPath, const ArchiveMapping* mapping, int flags, int& code) {
  if (mapping == nullptr) return zip_open(hostPath.c_str(), flags, &code);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(mapping->data, mapping->size, 0, &error);
  zip* archive = source == nullptr ? nullptr : zip_open_from_source(source, flags, &error);
  if (archive == nullptr) {
    code = zip_error_code_zip(&error);
    if (source != nullptr) zip_source_free(source);
  }
  zip_error_fini(&error);
  return archive;
}

}  // namespace

ArchiveReader::ArchiveReader(std::unique_ptr<ArchiveMapping> mapping, zip* archive, bool inconsistent)
    : mapping_(std::move(mapping)), archive_(archive), inconsistent_(inconsistent) {}

ArchiveReader::~ArchiveReader() { zip_discard(archive_); }

std::unique_ptr<ArchiveReader> ArchiveReader::Open(const std::string& hostPath, bool strict, std::string& error) {
  std::unique_ptr<ArchiveMapping> mapping = MapSmallArchive(hostPath);
  int code = 0;
  zip* archive = OpenZip(hostPath, mapping.get(), ZIP_RDONLY | ZIP_CHECKCONS, code);
  bool inconsistent = false;
  if (archive == nullptr && code == ZIP_ER_INCONS && !strict) {
    inconsistent = true;
    archive = OpenZip(hostPath, mapping.get(), ZIP_RDONLY, code);
  }
  if (archive == nullptr) {
    error = ZipErrorText(code);
    return nullptr;
  }
  std::unique_ptr<ArchiveReader> reader(new ArchiveReader(std::move(mapping), archive, inconsistent));
  reader->LoadEntries();
  return reader;
}


void ArchiveReader::LoadEntries() {
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  entries_.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_uint64_t index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    if (zip_stat_index(archive_, index, 0, &st) != 0) continue;
    ArchiveEntry entry;
    entry.index = index;
    if (st.valid & ZIP_STAT_NAME && st.name != nullptr) entry.name = st.name;
    if (st.valid & ZIP_STAT_COMP_METHOD) entry.method = st.comp_method;
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) entry.encryption = st.encryption_method;
    if (st.valid & ZIP_STAT_CRC) entry.crc = st.crc;
    if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressedSize = st.comp_size;
    if (st.valid & ZIP_STAT_MTIME) entry.mtime = st.mtime;

    zip_uint16_t length = 0;
    const zip_uint8_t* time = zip_file_extra_field_get_by_id(archive_, index, kTimeExtraId, 0, &length, ZIP_FL_CENTRAL);
    if (time == nullptr) time = zip_file_extra_field_get_by_id(archive_, index, kTimeExtraId, 0, &length, ZIP_FL_LOCAL);
    if (time != nullptr && length >= 5 && (time[0] & 1)) {
      std::uint32_t raw = time[1] | (time[2] << 8) | (time[3] << 16) | (static_cast<std::uint32_t>(time[4]) << 24);
      entry.mtime = static_cast<std::int32_t>(raw);
      entry.exactTime = true;
    }

    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive_, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
      entry.unixMode = attributes >> 16;
    }
    bool slash = !entry.name.empty() && entry.name.back() == '/';
    if (S_ISLNK(entry.unixMode) && !slash) {
      entry.kind = EntryKind::kLink;
    } else if (slash || S_ISDIR(entry.unixMode)) {
      entry.kind = EntryKind::kDirectory;
    }
    entries_.push_back(std::move(entry));
  }
}

bool ArchiveReader::ReadRaw(const ArchiveEntry& entry, const ByteSink& sink, std::string& error) {
  zip_file_t* file = zip_fopen_index(archive_, entry.index, ZIP_FL_COMPRESSED);
  if (file == nullptr) {
    error = zip_strerror(archive_);
    return false;
  }
  std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(entry.compressedSize, 1u << 20) + 1);
  std::uint64_t total = 0;
  bool ok = true;
  for (;;) {
    zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
    if (n < 0) {
      error = zip_file_strerror(file);
      ok = false;
      break;
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
      error = "stopped";
      ok = false;
      break;
    }
  }
  zip_fclose(file);
  if (ok && total != entry.compressedSize) {
    error = "compressed data shorter than declared";
    ok = false;
  }
  return ok;
}

std::string MethodName(std::uint16_t method) {
  switch (method) {
    case 0: return "stored";
    case 1: return "shrink";
    case 2: case 3: case 4: case 5: return "reduce";
    case 6: return "implode";
    case 8: return "deflate";
    case 9: return "deflate64";
    case 10: return "implode (method 10)";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 18: return "IBM TERSE";
    case 19: return "IBM LZ77";
    case 93: return "zstd";
    case 95: return "xz";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    case 99: return "AES-encrypted";
    default: return "method " + std::to_string(method);
  }
}

std::string EncryptionName(std::uint16_t encryption) {
  switch (encryption) {
    case 1: return "traditional ZipCrypto encryption";
    case ZIP_EM_AES_128: return "AES-128 encryption";
    case ZIP_EM_AES_192: return "AES-192 encryption";
    case ZIP_EM_AES_256: return "AES-256 encryption";
    default: return "strong encryption";
  }
}

}  // namespace zipread
