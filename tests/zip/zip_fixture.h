// Small ZIP archives built byte by byte for the reader tests: stored
// entries with chosen extra fields, optionally with data descriptors, and
// ZIP64 end records when the entry count needs them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ziptest {

struct FixtureEntry {
  FixtureEntry(std::string name, std::string data, std::string extra = "", std::uint32_t unixMode = 0100644)
      : name(std::move(name)), data(std::move(data)), extra(std::move(extra)), unixMode(unixMode) {}
  std::string name;
  std::string data;
  std::string extra;              // the same extra fields in both headers
  std::uint32_t unixMode;          // 0: made on DOS, with dosAttributes alone
  std::uint32_t dosAttributes = 0;
  std::uint16_t method = 0;        // as declared; the data is stored as it is
  std::uint16_t dosDate = 0x5021;  // 2020-01-01, at 10:00:00
};

struct FixtureOptions {
  bool descriptors = false;  // flag bit 3, zero sizes in the local headers, a descriptor after the data
};

std::string MakeZip(const std::vector<FixtureEntry>& entries, FixtureOptions options = {});

// An extended-timestamp extra field holding a modification time.
std::string ExtendedTimeField(std::uint32_t mtime);
// An NTFS extra field holding a modification time in 100 ns steps since 1601.
std::string NtfsTimeField(std::uint64_t ticks);

}  // namespace ziptest
