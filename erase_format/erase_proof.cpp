// The proof's layout: a header of fixed size, one record of fixed size a
// line at line * kRecordBytes past it (so each line is written where it
// belongs, by any thread), then the directories and the subdirectory's DOS
// path. Every field is a 64-bit number in this machine's order.
#include "erase_format/erase_proof.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "host/entry_at.h"
#include "host/fd_io.h"

namespace erase_format {

namespace {

constexpr std::uint64_t kMagic = 0x314652505856'5254;  // "TRVXPRF1" read as a number
constexpr std::size_t kRecordFields = 11;
constexpr std::uint64_t kRecordBytes = kRecordFields * 8;
constexpr std::size_t kHeaderFields = 20;
constexpr std::uint64_t kHeaderBytes = kHeaderFields * 8;

using Fields = std::vector<std::uint64_t>;

bool ReadAllAt(int fd, void* data, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const std::ptrdiff_t got = host::ReadAt(fd, bytes, size, offset);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool WriteFieldsAt(int fd, const Fields& fields, std::uint64_t offset) {
  return host::WriteAllAt(fd, fields.data(), fields.size() * 8, offset);
}

std::optional<Fields> ReadFieldsAt(int fd, std::size_t count, std::uint64_t offset) {
  Fields fields(count);
  if (!ReadAllAt(fd, fields.data(), count * 8, offset)) return std::nullopt;
  return fields;
}

// A timespec as two fields and back.
void PutTime(Fields& fields, const timespec& time) {
  fields.push_back(static_cast<std::uint64_t>(time.tv_sec));
  fields.push_back(static_cast<std::uint64_t>(time.tv_nsec));
}

timespec TimeAt(const Fields& fields, std::size_t at) {
  timespec time{};
  time.tv_sec = static_cast<time_t>(fields[at]);
  time.tv_nsec = static_cast<long>(fields[at + 1]);
  return time;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// A length-counted string.
void PutText(std::string& out, std::string_view text) {
  const std::uint64_t length = text.size();
  out.append(reinterpret_cast<const char*>(&length), 8).append(text);
}

bool TakeText(std::string_view& in, std::string& text) {
  std::uint64_t length = 0;
  if (in.size() < 8) return false;
  std::memcpy(&length, in.data(), 8);
  in.remove_prefix(8);
  if (length > in.size()) return false;
  text.assign(in.substr(0, length));
  in.remove_prefix(length);
  return true;
}

bool TakeNumber(std::string_view& in, std::uint64_t& number) {
  if (in.size() < 8) return false;
  std::memcpy(&number, in.data(), 8);
  in.remove_prefix(8);
  return true;
}

}  // namespace

bool SameScript(const ScriptSeen& a, const ScriptSeen& b) {
  return a.identity == b.identity && a.size == b.size && SameTime(a.modified, b.modified) &&
         SameTime(a.changed, b.changed) && a.crc == b.crc && a.lines == b.lines;
}

std::optional<ScriptSeen> ScriptStatus(int fd) {
  const std::optional<host::FileStatus> status = host::StatusOf(fd);
  if (!status || status->kind != host::FileKind::kRegular) return std::nullopt;
  ScriptSeen seen;
  seen.identity = status->identity;
  seen.size = status->size;
  seen.modified = status->modified;
  seen.changed = status->changed;
  return seen;
}

bool ProofWriter::Record(std::uint64_t line, const ProvenFile& file) const {
  if (fd_ < 0) return true;
  if (line >= lines_) return false;
  Fields fields = {static_cast<std::uint64_t>(file.kind), file.mode, file.identity.device, file.identity.inode,
                   file.size, file.links};
  PutTime(fields, file.modified);
  PutTime(fields, file.changed);
  fields.push_back(file.crc);
  return WriteFieldsAt(fd_, fields, kHeaderBytes + line * kRecordBytes);
}

std::size_t DirectoryKeyHash::operator()(const DirectoryKey& key) const {
  return std::hash<std::string>()(key.name) ^ (key.parent.inode * 0x9E3779B97F4A7C15ull) ^ key.parent.device;
}

bool ProofWriter::NoteDirectory(const host::FileIdentity& parent, std::string_view name,
                                const host::FileIdentity& identity) {
  std::lock_guard lock(mutex_);
  const auto [at, added] = directories_.try_emplace(DirectoryKey{parent, std::string(name)}, identity);
  return added || at->second == identity;
}

bool ProofWriter::Finish(const ProofHeader& header) {
  if (fd_ < 0) return true;
  std::string tail;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, identity] : directories_) {
      PutText(tail, key.name);
      for (const std::uint64_t number : {key.parent.device, key.parent.inode, identity.device, identity.inode}) {
        tail.append(reinterpret_cast<const char*>(&number), 8);
      }
    }
  }
  const std::uint64_t tailOffset = kHeaderBytes + lines_ * kRecordBytes;
  PutText(tail, header.subdirectoryDosPath);
  const ScriptSeen& script = header.script;
  Fields fields = {kMagic, lines_, directories_.size(), tailOffset, tail.size(), script.identity.device,
                   script.identity.inode, script.size, script.crc, script.lines};
  PutTime(fields, script.modified);
  PutTime(fields, script.changed);
  PutTime(fields, header.moment);
  fields.push_back(header.subdirectory.device);
  fields.push_back(header.subdirectory.inode);
  fields.resize(kHeaderFields, 0);
  return host::WriteAllAt(fd_, tail.data(), tail.size(), tailOffset) && WriteFieldsAt(fd_, fields, 0);
}

bool ProofReader::Open(int fd) {
  fd_ = fd;
  std::optional<Fields> fields = ReadFieldsAt(fd, kHeaderFields, 0);
  if (!fields || (*fields)[0] != kMagic) return false;
  const Fields& f = *fields;
  const std::uint64_t lines = f[1], directories = f[2], tailOffset = f[3], tailSize = f[4];
  if (tailOffset != kHeaderBytes + lines * kRecordBytes || lines != f[9]) return false;
  header_.script = {{f[5], f[6]}, f[7], TimeAt(f, 10), TimeAt(f, 12), static_cast<std::uint32_t>(f[8]), f[9]};
  header_.moment = TimeAt(f, 14);
  header_.subdirectory = {f[16], f[17]};
  std::string tail(tailSize, '\0');
  if (!ReadAllAt(fd, tail.data(), tail.size(), tailOffset)) return false;
  std::string_view in = tail;
  for (std::uint64_t i = 0; i < directories; ++i) {
    DirectoryKey key;
    host::FileIdentity identity;
    if (!TakeText(in, key.name) || !TakeNumber(in, key.parent.device) || !TakeNumber(in, key.parent.inode) ||
        !TakeNumber(in, identity.device) || !TakeNumber(in, identity.inode)) {
      return false;
    }
    directories_.emplace(std::move(key), identity);
  }
  return TakeText(in, header_.subdirectoryDosPath) && in.empty();
}

bool ProofReader::IsDirectoryChecked(const host::FileIdentity& parent, std::string_view name,
                                     const host::FileIdentity& identity) const {
  const auto found = directories_.find(DirectoryKey{parent, std::string(name)});
  return found != directories_.end() && found->second == identity;
}

std::optional<ProvenFile> ProofReader::File(std::uint64_t line) const {
  if (line >= header_.script.lines) return std::nullopt;
  std::optional<Fields> fields = ReadFieldsAt(fd_, kRecordFields, kHeaderBytes + line * kRecordBytes);
  if (!fields) return std::nullopt;
  const Fields& f = *fields;
  if (f[0] > static_cast<std::uint64_t>(ProvenKind::kLink)) return std::nullopt;
  ProvenFile file;
  file.kind = static_cast<ProvenKind>(f[0]);
  file.mode = static_cast<std::uint32_t>(f[1]);
  file.identity = {f[2], f[3]};
  file.size = f[4];
  file.links = f[5];
  file.modified = TimeAt(f, 6);
  file.changed = TimeAt(f, 8);
  file.crc = static_cast<std::uint32_t>(f[10]);
  return file;
}

}  // namespace erase_format
