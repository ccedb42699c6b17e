// The reading layer by itself, on archives laid out byte by byte: which end
// record is taken, ZIP64 fields, extra fields, salvage from local headers,
// and entries that share bytes. Each case is a layout and what the reader
// must make of it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"
#include "tests/zipread/zip_bytes.h"
#include "zipread/archive_reader.h"
#include "zipread/entry_decoder.h"

namespace {

using zipread_test::Build;
using zipread_test::ZipEntry;
using zipread_test::ZipLayout;

// What the reader made of an archive: its entries' names and decoded
// contents ("name=content", "name!" for one that does not decode), or why
// it refused the archive.
struct Reading {
  std::string error;
  std::vector<std::string> entries;
  std::vector<std::string> warnings;
  bool salvaged = false;
  std::uint64_t unaccounted = 0;
  std::uint64_t unreadable = 0;
};

Reading Read(const std::string& bytes) {
  testsupport::TempTree tree;
  tree.WriteFile("a.zip", bytes);
  Reading reading;
  auto reader = zipread::ArchiveReader::Open(tree / "a.zip", reading.error);
  if (!reader) return reading;
  reading.warnings = reader->warnings();
  reading.salvaged = reader->salvaged();
  reading.unaccounted = reader->unaccountedBytes();
  reading.unreadable = reader->unreadableEntries();
  reader->ForEachEntry([&](const zipread::ArchiveEntry& entry) {
    std::vector<std::uint8_t> raw;
    std::vector<std::uint8_t> content;
    std::string error;
    const bool decoded = zipread::WhyNotDecodable(entry).empty() && reader->ReadAllRaw(entry, raw, error) &&
                         zipread::DecodeInMemory(entry, raw, content, error);
    reading.entries.push_back(entry.name + (decoded ? "=" + std::string(content.begin(), content.end()) : "!"));
    return true;
  });
  return reading;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

const std::vector<ZipEntry> kTwo = {{"a.txt", "first"}, {"b.txt", "second"}};
const std::vector<std::string> kTwoRead = {"a.txt=first", "b.txt=second"};

// A layout of the two entries above, changed as the case says.
struct Case {
  Case(const char* what, std::function<void(ZipLayout&)> change, std::vector<std::string> entries,
       std::string error = "", std::uint64_t unaccounted = 0, bool salvaged = false)
      : what(what), entries(std::move(entries)), error(std::move(error)), unaccounted(unaccounted), salvaged(salvaged) {
    layout.entries = kTwo;
    change(layout);
  }
  const char* what;
  ZipLayout layout;
  std::vector<std::string> entries;  // as Reading has them; unused when the archive is refused
  std::string error;                 // part of the refusal's text
  std::uint64_t unaccounted;         // bytes outside the entries and the directory
  bool salvaged;
};

void Expect(const Case& c) {
  SCOPED_TRACE(c.what);
  const Reading reading = Read(Build(c.layout));
  if (!c.error.empty()) {
    EXPECT_NE(reading.error.find(c.error), std::string::npos) << reading.error;
    return;
  }
  ASSERT_EQ(reading.error, "");
  EXPECT_EQ(Joined(reading.entries), Joined(c.entries)) << Joined(reading.warnings);
  EXPECT_EQ(reading.unaccounted, c.unaccounted);
  EXPECT_EQ(reading.salvaged, c.salvaged) << Joined(reading.warnings);
}

using Layout = ZipLayout&;

TEST(EndRecordChoice, TheRecordThatEndsTheFileAndAgreesWithTheLocalHeadersWins) {
  const Case cases[] = {
      {"a plain archive", [](Layout) {}, kTwoRead},
      {"an empty end record at the end of the comment",
       [](Layout l) { l.comment = "note" + zipread_test::EmptyEndRecord(); }, kTwoRead},
      {"an empty end record in the middle of the comment",
       [](Layout l) { l.comment = zipread_test::EmptyEndRecord() + "more text"; }, kTwoRead},
      {"an empty archive", [](Layout l) { l.entries.clear(); }, {}},
      {"bytes after the end", [](Layout l) { l.after = "\n"; }, kTwoRead, "", 1},
      {"a stub before, offsets counted from the file's start", [](Layout l) { l.before = std::string(300, 'S'); },
       kTwoRead, "", 300},
      {"a stub before, offsets counted from the archive's start",
       [](Layout l) {
         l.before = std::string(300, 'S');
         l.offsetsFromArchive = true;
       },
       kTwoRead, "", 300},
      {"a spanning marker before, offsets counted from after it",
       [](Layout l) {
         l.before = "PK00";
         l.offsetsFromArchive = true;
       },
       kTwoRead},
      {"a spanning marker before, offsets counting it", [](Layout l) { l.before = "PK00"; }, kTwoRead},
      {"a gap between entries", [](Layout l) { l.gaps = {"hidden"}; }, kTwoRead, "", 6},
      {"the last part of a split archive", [](Layout l) { l.disk = 2; }, {}, "one part of a split archive (part 3 of 3)"},
      {"a split archive's last part with ZIP64 records",
       [](Layout l) {
         l.zip64End = true;
         l.disk = 1;
       },
       {}, "part 2 of 2"},
  };
  for (const Case& c : cases) Expect(c);
}

TEST(Zip64Fields, OnlyAZip64RecordMakesMarkersOfTheFields) {
  const Case cases[] = {
      {"65,535 entries and no ZIP64 record",
       [](Layout l) {
         l.entries.clear();
         for (int i = 0; i < 65535; ++i) l.entries.emplace_back(std::to_string(i), "");
       },
       {}},
      {"a ZIP64 end record and locator", [](Layout l) { l.zip64End = true; }, kTwoRead},
      {"sizes in a ZIP64 extra field", [](Layout l) { l.entries[1].zip64Sizes = true; }, kTwoRead},
      {"a count of 0xFFFF that is wrong", [](Layout l) { l.countField = 0xffff; }, kTwoRead, "", 0, true},
  };
  for (Case c : cases) {
    if (c.entries.empty()) {
      for (int i = 0; i < 65535; ++i) c.entries.push_back(std::to_string(i) + "=");
    }
    Expect(c);
  }
}

std::string UnicodePath(const std::string& forName, const std::string& text) {
  return zipread_test::ExtraField(0x7075, "\x01" + zipread_test::Le32(ZipEntry("", forName).crc()) + text);
}

TEST(ExtraFields, KnownFieldsAreReadAndDamagedOnesCostOnlyThemselves) {
  // 0x82 is é in code page 437, which a name not flagged UTF-8 is read in.
  const Case cases[] = {
      {"a UTF-8 path for the very name",
       [](Layout l) { l.entries = {{"caf\x82.txt", "x", UnicodePath("caf\x82.txt", "cafe-utf8.txt")}}; },
       {"cafe-utf8.txt=x"}},
      {"a UTF-8 path for another name",
       [](Layout l) { l.entries = {{"caf\x82.txt", "x", UnicodePath("other", "cafe-utf8.txt")}}; }, {"café.txt=x"}},
      {"a field running past the extra's end",
       [](Layout l) { l.entries = {{"a.txt", "x", zipread_test::Le16(0x5455) + zipread_test::Le16(200)}}; },
       {"a.txt=x"}},
      {"an unknown field", [](Layout l) { l.entries = {{"a.txt", "x", zipread_test::ExtraField(0xcafe, "whatever")}}; },
       {"a.txt=x"}},
  };
  for (const Case& c : cases) Expect(c);
}

TEST(Salvage, EntriesComeFromTheLocalHeadersWhenTheDirectoryIsMissing) {
  const Case cases[] = {
      {"no central directory", [](Layout l) { l.centralDirectory = false; }, kTwoRead, "", 0, true},
      {"sizes in a data descriptor",
       [](Layout l) {
         l.centralDirectory = false;
         l.entries[0].descriptor = true;
       },
       kTwoRead, "", 0, true},
      // The flag says sizes follow, but no descriptor does: the entry's end
      // can't be found, so it is reported, and the walk goes on.
      {"sizes follow but no descriptor does",
       [](Layout l) {
         l.centralDirectory = false;
         l.entries[0].descriptor = true;
         l.entries[0].withoutDescriptor = true;
       },
       {"a.txt!", "b.txt=second"}, "", 0, true},
      {"garbage before the first header",
       [](Layout l) {
         l.centralDirectory = false;
         l.before = "junk";
       },
       kTwoRead, "", 0, true},
  };
  for (const Case& c : cases) Expect(c);
}

TEST(SharedBytes, EntriesThatShareBytesOrNameOtherFilesLocallyAreRefused) {
  const Case cases[] = {
      {"many records at one local header", [](Layout l) { l.centralOrder = {0, 0, 0, 1}; }, {}, "share bytes"},
      {"records in another order than their data", [](Layout l) { l.centralOrder = {1, 0}; },
       {"b.txt=second", "a.txt=first"}},
      {"out of order and sharing", [](Layout l) { l.centralOrder = {1, 0, 1}; }, {}, "share bytes"},
      {"a local header naming another file", [](Layout l) { l.entries[0].localName = "evil.txt"; }, {},
       "names another file"},
      {"a data descriptor between entries", [](Layout l) { l.entries[0].descriptor = true; }, kTwoRead},
  };
  for (const Case& c : cases) Expect(c);
}

// An entry's data that reaches over the next entry's local header (the
// overlapping kind of zip bomb) shares its bytes too.
TEST(SharedBytes, DataReachingOverTheNextHeaderIsRefused) {
  ZipLayout layout;
  layout.entries = kTwo;
  std::string bytes = Build(layout);
  // The first entry's sizes (local and central) grow by the second's header.
  const std::string grown = zipread_test::Le32(5 + 30 + 5);
  bytes.replace(18, 4, grown);
  bytes.replace(22, 4, grown);
  const std::size_t central = bytes.find("PK\x01\x02");
  bytes.replace(central + 20, 4, grown);
  bytes.replace(central + 24, 4, grown);
  const Reading reading = Read(bytes);
  EXPECT_NE(reading.error.find("share bytes"), std::string::npos) << reading.error;
}

TEST(UnreadableEntries, ARecordPointingAtNoLocalHeaderIsCounted) {
  ZipLayout layout;
  layout.entries = kTwo;
  std::string bytes = Build(layout);
  const std::size_t second = bytes.find("PK\x03\x04", 4);
  bytes.replace(second, 4, "XXXX");
  const Reading reading = Read(bytes);
  ASSERT_EQ(reading.error, "");
  EXPECT_EQ(reading.unreadable, 1u);
  EXPECT_EQ(Joined(reading.entries), Joined({"a.txt=first", "b.txt!"}));
}

// A raw deflate stream of text, as archives hold it.
std::vector<std::uint8_t> RawDeflate(const std::string& text) {
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<std::uint8_t> out(deflateBound(&zs, text.size()));
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// An entry in memory decodes only to exactly its declared size from a whole
// stream, on the host's inflater of either build.
TEST(InMemoryDecoding, OnlyAWholeStreamOfTheDeclaredSizeDecodes) {
  const std::string text = "a line of text, and again: a line of text, and again\n";
  const std::vector<std::uint8_t> whole = RawDeflate(text);
  const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> raw;
    std::uint64_t size;
    std::string error;
  };
  const Case cases[] = {
      {"whole", whole, text.size(), ""},
      {"declared one byte longer", whole, text.size() + 1, "size differs from the declared one"},
      {"declared one byte shorter", whole, text.size() - 1, "size differs from the declared one"},
      {"cut in half", cut, text.size(), "damaged compressed data"},
      {"no stream", std::vector<std::uint8_t>(16, 0xff), text.size(), "damaged compressed data"},
      {"empty", RawDeflate(""), 0, ""},
  };
  for (const Case& c : cases) {
    zipread::ArchiveEntry entry;
    entry.method = zipread::kMethodDeflated;
    entry.size = c.size;
    entry.compressedSize = c.raw.size();
    // The CRC of what the stream holds: the text, or nothing for the empty one.
    const std::string content = c.size == 0 ? "" : text;
    entry.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_EQ(zipread::DecodeInMemory(entry, c.raw, out, error), c.error.empty()) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    if (c.error.empty()) {
      EXPECT_EQ(std::string(out.begin(), out.end()), content) << c.what;
    }
  }
}

}  // namespace
