// libzip-backed archive reading.
#include "zipread/archive_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "host/dos_search.h"
#include "zipread/extra_fields.h"

namespace zipread {

namespace {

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

// libzip's memory failures become the allocation failure C++ code reports,
// so a caller handles running short of memory in one place.
void ThrowIfOutOfMemory(int code) {
  if (code == ZIP_ER_MEMORY) throw std::bad_alloc();
}

// How an entry's name is read. A name made on Unix that is valid UTF-8 is
// the host's own bytes, taken as they are: guessing would turn a control
// byte into a code page 437 picture and restore another name. Any other name
// is code page 437 unless flagged UTF-8 (archives made on Unix with a DOS
// code page's bytes among them).
zip_flags_t NameEncoding(zip* archive, zip_uint64_t index, bool madeOnUnix) {
  if (madeOnUnix) {
    const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
    if (raw != nullptr && host::IsValidUtf8(raw)) return ZIP_FL_ENC_RAW;
  }
  return ZIP_FL_ENC_STRICT;
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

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

std::unique_ptr<ArchiveMapping> MapSmallArchive(int fd, off_t size) {
  if (size <= 0 || size > kMapLimit) return nullptr;
  void* data = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) return nullptr;
  auto mapping = std::make_unique<ArchiveMapping>();
  mapping->data = data;
  mapping->size = static_cast<std::size_t>(size);
  return mapping;
}

// Opens from the mapping when there is one, else from a copy of the
// descriptor, which libzip then owns.
zip* OpenZip(int fd, const ArchiveMapping* mapping, int flags, int& code) {
  if (mapping == nullptr) {
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return code = ZIP_ER_OPEN, nullptr;
    zip* archive = zip_fdopen(copy, flags & ZIP_CHECKCONS, &code);
    if (archive == nullptr) close(copy);
    return archive;
  }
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
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  const Descriptor file{open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  struct stat status;
  if (file.fd < 0 || fstat(file.fd, &status) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    error = "not a regular file";
    return nullptr;
  }
  std::unique_ptr<ArchiveMapping> mapping = MapSmallArchive(file.fd, status.st_size);
  int code = 0;
  zip* archive = OpenZip(file.fd, mapping.get(), ZIP_RDONLY | ZIP_CHECKCONS, code);
  bool inconsistent = false;
  if (archive == nullptr && code == ZIP_ER_INCONS && !strict) {
    inconsistent = true;
    archive = OpenZip(file.fd, mapping.get(), ZIP_RDONLY, code);
  }
  if (archive == nullptr) {
    ThrowIfOutOfMemory(code);
    error = ZipErrorText(code);
    return nullptr;
  }
  std::unique_ptr<ArchiveReader> reader(new ArchiveReader(std::move(mapping), archive, inconsistent));
  reader->LoadEntries();
  return reader;
}

namespace {

// The data of an extra field in the central directory; nullptr when it has none.
const zip_uint8_t* CentralField(zip* archive, zip_uint64_t index, zip_uint16_t id, zip_uint16_t& length) {
  return zip_file_extra_field_get_by_id(archive, index, id, 0, &length, ZIP_FL_CENTRAL);
}

// The exact time (the NTFS field's over the extended one's, which is whole
// seconds) and the owner. entry.mtime holds the DOS time on entry. Only the
// extended time is looked for in the local header too (where some
// archivers put it alone): a local header costs a read.
void ReadExtraFields(zip* archive, zip_uint64_t index, ArchiveEntry& entry) {
  zip_uint16_t length = 0;
  const zip_uint8_t* ntfs = CentralField(archive, index, kNtfsExtraId, length);
  if (auto time = ntfs != nullptr ? ParseNtfsExtra(ntfs, length) : std::nullopt) {
    entry.mtime = time->seconds;
    entry.mtimeNanos = time->nanos;
    entry.exactTime = true;
  }
  const zip_uint8_t* time = nullptr;
  if (!entry.exactTime) {
    time = CentralField(archive, index, kTimeExtraId, length);
    if (time == nullptr) time = zip_file_extra_field_get_by_id(archive, index, kTimeExtraId, 0, &length, ZIP_FL_LOCAL);
  }
  if (time != nullptr && length >= kTimeExtraSize && (time[0] & kTimeHasModification)) {
    std::uint32_t raw = time[1] | (time[2] << 8) | (time[3] << 16) | (static_cast<std::uint32_t>(time[4]) << 24);
    if (std::optional<std::int64_t> seconds = TimeExtraSeconds(raw, entry.mtime)) {
      entry.mtime = *seconds;
      entry.exactTime = true;
    }
  }
  const zip_uint8_t* owner = CentralField(archive, index, kOwnerExtraId, length);
  if (auto ids = owner != nullptr ? ParseOwnerExtra(owner, length) : std::nullopt) {
    entry.hasOwner = true;
    entry.uid = ids->uid;
    entry.gid = ids->gid;
  }
}

}  // namespace

void ArchiveReader::LoadEntries() {
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  entries_.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_uint64_t index = static_cast<zip_uint64_t>(i);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    const bool madeOnUnix =
        zip_file_get_external_attributes(archive_, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX;
    zip_stat_t st;
    if (zip_stat_index(archive_, index, NameEncoding(archive_, index, madeOnUnix), &st) != 0) {
      ThrowIfOutOfMemory(zip_error_code_zip(zip_get_error(archive_)));
      continue;
    }
    ArchiveEntry entry;
    entry.index = index;
    if (st.valid & ZIP_STAT_NAME && st.name != nullptr) entry.name = st.name;
    if (st.valid & ZIP_STAT_COMP_METHOD) entry.method = st.comp_method;
    if (st.valid & ZIP_STAT_ENCRYPTION_METHOD) entry.encryption = st.encryption_method;
    if (st.valid & ZIP_STAT_CRC) entry.crc = st.crc;
    if (st.valid & ZIP_STAT_SIZE) entry.size = st.size;
    if (st.valid & ZIP_STAT_COMP_SIZE) entry.compressedSize = st.comp_size;
    if (st.valid & ZIP_STAT_MTIME) entry.mtime = st.mtime;
    if (madeOnUnix) entry.unixMode = attributes >> 16;

    ReadExtraFields(archive_, index, entry);

    bool slash = !entry.name.empty() && entry.name.back() == '/';
    if (S_ISLNK(entry.unixMode) && !slash) {
      entry.kind = EntryKind::kLink;
    } else if (slash || S_ISDIR(entry.unixMode)) {
      entry.kind = EntryKind::kDirectory;
    }
    entries_.push_back(std::move(entry));
  }
}

namespace {

// The raw bytes of one entry being read; counts them against the declared
// compressed size.
class RawEntryFile {
 public:
  RawEntryFile(zip* archive, const ArchiveEntry& entry, std::string& error)
      : file_(zip_fopen_index(archive, entry.index, ZIP_FL_COMPRESSED)), declared_(entry.compressedSize),
        error_(error) {
    if (file_ != nullptr) return;
    ThrowIfOutOfMemory(zip_error_code_zip(zip_get_error(archive)));
    error_ = zip_strerror(archive);
  }
  ~RawEntryFile() {
    if (file_ != nullptr) zip_fclose(file_);
  }
  RawEntryFile(const RawEntryFile&) = delete;
  RawEntryFile& operator=(const RawEntryFile&) = delete;

  bool opened() const { return file_ != nullptr; }

  // Reads up to length bytes: their number, 0 at the end, -1 (error set) on
  // a read error.
  zip_int64_t Read(std::uint8_t* data, std::size_t length) {
    const zip_int64_t n = zip_fread(file_, data, length);
    if (n < 0) error_ = zip_file_strerror(file_);
    if (n > 0) total_ += static_cast<std::uint64_t>(n);
    return n;
  }

  // True when exactly the declared number of bytes was read.
  bool ReadAsDeclared() {
    if (total_ == declared_) return true;
    error_ = total_ < declared_ ? "compressed data shorter than declared" : "compressed data longer than declared";
    return false;
  }

 private:
  zip_file_t* file_;
  std::uint64_t declared_;
  std::uint64_t total_ = 0;
  std::string& error_;
};

}  // namespace

bool ArchiveReader::ReadRaw(const ArchiveEntry& entry, const ByteSink& sink, std::string& error) {
  RawEntryFile file(archive_, entry, error);
  if (!file.opened()) return false;
  std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(entry.compressedSize, 1u << 20) + 1);
  for (;;) {
    const zip_int64_t n = file.Read(buffer.data(), buffer.size());
    if (n < 0) return false;
    if (n == 0) return file.ReadAsDeclared();
    if (!sink(buffer.data(), static_cast<std::size_t>(n))) return error = "stopped", false;
  }
}

bool ArchiveReader::ReadAllRaw(const ArchiveEntry& entry, std::vector<std::uint8_t>& raw, std::string& error) {
  RawEntryFile file(archive_, entry, error);
  if (!file.opened()) return false;
  // Room for one byte more than declared, so data running past its size shows.
  raw.resize(entry.compressedSize + 1);
  std::size_t filled = 0;
  for (;;) {
    const zip_int64_t n = filled < raw.size() ? file.Read(raw.data() + filled, raw.size() - filled) : 0;
    if (n < 0) return false;
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  raw.resize(filled);
  return file.ReadAsDeclared();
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
