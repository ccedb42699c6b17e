// Helpers for the archiver and extractor tests on a POSIX host: snapshots of a directory tree (type, mode, time, content)
// to compare a restored tree with the original.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/zip/zip_run.h"

namespace ziptest {

struct NodeInfo {
  char type = '?';          // 'f' file, 'd' directory, 'l' link
  mode_t mode = 0;          // permission bits
  std::int64_t mtime = 0;   // seconds (not compared for directories' parents' sake: see Snapshot)
  std::uint64_t size = 0;
  std::uint32_t crc = 0;    // files: CRC-32 of the content
  std::string target;       // links
  bool operator==(const NodeInfo&) const = default;
};

// Every entry below root by relative path, names in except left out.
std::map<std::string, NodeInfo> Snapshot(const std::string& root, const std::vector<std::string>& except = {});

// Sets a path's modification time (without following a link).
void SetMtime(const std::string& path, std::int64_t seconds);

// CRC-32 and size of a file's content.
std::uint32_t FileCrc(const std::string& path);

// The entry names of an archive as stored, in archive order; empty when it
// can't be read.
std::vector<std::string> EntryNames(const std::string& archive);

// An entry of an archive made by another tool (Python's zipfile): DOS time
// only, no exact-time field, made by Unix when mode is not 0.
struct ForeignEntry {
  std::string name;
  std::string content;     // a link's target for a link mode
  std::int64_t mtime = 0;  // seconds, stored as local DOS time
  std::uint32_t mode = 0;  // st_mode with the type bits, 0 for none
};

// Writes such an archive; false when Python could not.
bool MakeForeignArchive(const std::string& archive, const std::vector<ForeignEntry>& entries);

// Why a test of the regression corpus (TROVEX_CORPUS_DIR, beside the
// checkout in ../shared/corpus) is skipped: a clone without it still passes.
inline std::string MissingCorpus() {
  return std::string("the regression corpus is missing: no archives at ") + TROVEX_CORPUS_DIR +
         " (it lies beside the checkout, in ../shared/corpus)";
}

// Readable difference of two snapshots, empty when equal.
std::string Differences(const std::map<std::string, NodeInfo>& expected, const std::map<std::string, NodeInfo>& actual);

}  // namespace ziptest
