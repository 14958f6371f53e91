// ROI sets (zip archives of .roi files): ImageJ's own set read in order with
// its refusals, written sets read back, and archives over the limits or
// corrupt refused whole, with bounded memory.
#include <vyr/VyrRoiFile.h>

#include "VyrIoTestSupport.h"
#include "VyrRoiTestSupport.h"

#include <gtest/gtest.h>

#include <zip.h>

#include <cstring>

namespace {

// Small enough that each limit can be reached by a few short entries. The total is twice the entry
// limit, so three entries can each be allowed and still be too much together.
SVyrRoiLimits SmallLimits() {
  SVyrRoiLimits limits;
  limits.maxEntries = 4;
  limits.maxEntryBytes = 1024;
  limits.maxTotalBytes = 2048;
  return limits;
}

// Lists the names with libzip itself, not through CVyrRoiFile, so what the writer did is judged
// independently of the reader. An archive that does not open gives an empty list.
std::vector<std::string> EntryNames(const std::vector<std::uint8_t>& zip) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the bytes, which stay with the caller's vector and must outlive
  // the archive.
  zip_source_t* source = zip_source_buffer_create(zip.data(), zip.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  std::vector<std::string> names;
  for (zip_int64_t i = 0; archive != nullptr && i < zip_get_num_entries(archive, 0); ++i) {
    names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
  }
  // Closes without writing anything back, which is enough for an archive that was only read.
  zip_discard(archive);
  zip_error_fini(&error);
  return names;
}

TEST(VyrRoiSet, ReadsImageJsSetInOrderAndRefusesTheRestByName) {
  const std::vector<SVyrImageJRecord> records =
      VyrParseImageJRecords(VyrReadBytes(VyrRoiFixture("imagej/make-rois.txt")));
  CVyrRoiFile file;
  SVyrRoiSet set;
  const std::string path = VyrRoiFixture("imagej/RoiSet.zip");
  ASSERT_TRUE(file.Read(path, &set)) << file.GetError();
  EXPECT_EQ(file.GetFormat(), VYR_ROI_FORMAT_ZIP);
  // r and f walk through the read and the refused regions separately, while index counts both, as
  // an entry's place in the set.
  std::size_t r = 0, f = 0, index = 0;
  for (const SVyrImageJRecord& record : records) {
    if (record.label == "line-czt" || record.label == "polyline-spline") {
      continue; // files of their own, not in the set
    }
    if (VyrIsReadable(record)) {
      ASSERT_LT(r, set.rois.size());
      SVyrRoi expected = VyrExpectedRoi(record);
      expected.name = record.label; // the manager names an unnamed region after its file
      VyrExpectSameRegion(expected, set.rois[r++], record.label);
    } else {
      ASSERT_LT(f, set.refused.size());
      // The index refers to the whole set, so a caller can tell where between the regions that
      // were read the refused one stood.
      EXPECT_EQ(set.refused[f].index, index) << record.label;
      EXPECT_EQ(set.refused[f].message.rfind(path + ": ROI '" + record.label + "': ", 0), 0u) << set.refused[f].message;
      ++f;
    }
    ++index;
  }
  EXPECT_EQ(r, set.rois.size());
  EXPECT_EQ(f, set.refused.size());
  // 11 read and 10 refused, 21 entries in all. Fixed numbers keep the test from passing on a
  // listing that came out short.
  EXPECT_EQ(r, 11u);
  EXPECT_EQ(f, 10u);
}

TEST(VyrRoiSet, WrittenSetReadsBackWithUniqueEntryNames) {
  // Chosen for the entry names they lead to: the second ridge becomes ridge-2, the slash in a/b
  // becomes an underscore so that it makes no folder, and the unnamed circle is called after its
  // place counted from 1, roi-4.
  const std::vector<SVyrRoi> rois = {
      SVyrRoi::MakeLine("ridge", 1, 2, 30.5, 40.25, 3),
      SVyrRoi::MakeLine("ridge", 5, 6, 7, 8),
      SVyrRoi::MakePolyline("a/b", {{1, 1}, {10, 1}, {10, 10}}),
      SVyrRoi::MakeCircle("", 20, 20, 5),
      SVyrRoi::MakeArc("arc", 40, 40, 10, 0, 3, 1.5),
  };
  CVyrTempDir dir;
  CVyrRoiFile file;
  ASSERT_TRUE(file.Write(dir.File("set.zip"), rois)) << file.GetError();
  EXPECT_EQ(file.GetFormat(), VYR_ROI_FORMAT_ZIP);
  const std::string bytes = VyrReadBytes(dir.File("set.zip"));
  EXPECT_EQ(EntryNames({bytes.begin(), bytes.end()}),
            (std::vector<std::string>{"ridge.roi", "ridge-2.roi", "a_b.roi", "roi-4.roi", "arc.roi"}));
  SVyrRoiSet set;
  ASSERT_TRUE(file.Read(dir.File("set.zip"), &set)) << file.GetError();
  ASSERT_EQ(set.rois.size(), rois.size());
  EXPECT_TRUE(set.refused.empty());
  for (std::size_t i = 0; i < rois.size(); ++i) {
    // Only the entry names are made unique. The regions keep the names stored inside them, so both
    // ridges come back as ridge and a/b keeps its slash.
    SVyrRoi expected = rois[i];
    expected.name = i == 3 ? "roi-4" : rois[i].name; // an unnamed region takes its entry's name
    expected.points = VyrAsFloats(expected.points);
    VyrExpectSameRegion(expected, set.rois[i], expected.name);
  }
  // A set without regions is an error, not an empty archive.
  EXPECT_FALSE(file.Write(dir.File("empty.zip"), {}));
  EXPECT_NE(file.GetError().find("no regions to write"), std::string::npos);
}

// Unlike an archive over the limits, a bad entry does not make the read fail: it is listed in
// refused, and the entries after it are still read.
TEST(VyrRoiSet, BadEntriesAreListedAndTheOthersRead) {
  const std::string line = VyrReadBytes(VyrRoiFixture("imagej/line-int.roi"));
  // folder/ shows up neither as a region nor as a refusal. two.ROI is read like the first entry,
  // so the case of the extension does not matter.
  const std::vector<std::uint8_t> zip = VyrMakeZip({
      {"one.roi", line},
      {"notes.txt", "hello"},
      {"cut.roi", line.substr(0, 70)},
      {"folder/", ""},
      {"points.roi", VyrReadBytes(VyrRoiFixture("imagej/points.roi"))},
      {"two.ROI", line},
  });
  CVyrRoiFile file;
  SVyrRoiSet set;
  ASSERT_TRUE(file.ReadMemory(zip.data(), zip.size(), "mixed.zip", &set)) << file.GetError();
  ASSERT_EQ(set.rois.size(), 2u);
  // The name stored in the region wins over the entry's name, one.
  EXPECT_EQ(set.rois[0].name, "line-int");
  ASSERT_EQ(set.refused.size(), 3u);
  EXPECT_EQ(set.refused[0].message, "mixed.zip: entry 'notes.txt': not a .roi file");
  // The header was kept, but only 6 of the 70 bytes are left after offset 64, too few for the
  // second header.
  EXPECT_EQ(set.refused[1].message, "mixed.zip: entry 'cut.roi': the second header's offset 64 lies outside the "
                                    "70-byte file");
  EXPECT_EQ(set.refused[1].name, "cut");
  EXPECT_EQ(set.refused[2].message, "mixed.zip: ROI 'points': a point selection");
  // Counted from 0 without the folder: one.roi, notes.txt and cut.roi come before it, hence 3 and
  // not 4.
  EXPECT_EQ(set.refused[2].index, 3u);
}

/// A deflated zip of one entry whose sizes in both headers are patched to
/// `declared`, so that it inflates to more than it says.
std::vector<std::uint8_t> LyingZip(const std::string& content, std::uint32_t declared) {
  std::vector<std::uint8_t> zip = VyrMakeZip({{"big.roi", content}});
  // Zip fields are little-endian, the other way round from .roi files: 200 is stored as c8 00 00
  // 00.
  const auto put = [&](std::size_t at) {
    for (std::size_t i = 0; i < 4; ++i) {
      zip[at + i] = static_cast<std::uint8_t>(declared >> (8 * i));
    }
  };
  // The archive's only entry starts at byte 0, so offsets in its local header are offsets in the
  // file.
  put(22); // the local header's uncompressed size
  // The central header comes after the compressed data, whose length varies, so it is found by its
  // signature. The compressed size and the checksum are left as they were.
  for (std::size_t i = 0; i + 4 <= zip.size(); ++i) {
    if (std::memcmp(&zip[i], "PK\x01\x02", 4) == 0) {
      put(i + 24); // the central header's
    }
  }
  return zip;
}

TEST(VyrRoiSet, ArchivesOverTheLimitsOrCorruptAreRefusedWhole) {
  const std::string line = VyrReadBytes(VyrRoiFixture("imagej/line-int.roi"));
  // 8 MiB, that is 8388608 bytes, the number the error below quotes.
  const std::string zeros(std::size_t{8} << 20, '\0');
  std::vector<std::uint8_t> truncated = VyrMakeZip({{"a.roi", line}, {"b.roi", line}});
  // A zip's end record is 22 bytes long when it has no comment. Cutting 30 removes it whole, and
  // without it the directory cannot be found.
  truncated.resize(truncated.size() - 30);
  const struct {
    const char* what;
    std::vector<std::uint8_t> zip;
    const char* error;
  } cases[] = {
      {"five entries",
       VyrMakeZip({{"1.roi", line}, {"2.roi", line}, {"3.roi", line}, {"4.roi", line}, {"5.roi", line}}),
       "the archive has 5 entries, more than the limit of 4"},
      {"a bomb that says so", VyrMakeZip({{"bomb.roi", zeros}}),
       "entry 'bomb.roi' declares 8388608 bytes uncompressed, more than the limit of 1024"},
      {"a bomb that lies", LyingZip(zeros, 200), "entry 'big.roi' is corrupt"},
      {"too much together",
       VyrMakeZip(
           {{"a.roi", std::string(1000, 'x')}, {"b.roi", std::string(1000, 'x')}, {"c.roi", std::string(100, 'x')}}),
       "the entries declare more than the limit of 2048 bytes uncompressed together"},
      {"cut short", truncated, "not a valid zip archive"},
  };
  // Here ReadMemory must return false, since these faults concern the archive as a whole. Of the
  // three entries that are too much together, none exceeds 1024 bytes, but 1000 + 1000 + 100 =
  // 2100 is over 2048. The entry declaring 200 passes every limit and can only be caught while it
  // is inflated.
  for (const auto& c : cases) {
    CVyrRoiFile file;
    // The limits have to be set before the read they are meant for.
    file.SetLimits(SmallLimits());
    SVyrRoiSet set;
    EXPECT_FALSE(file.ReadMemory(c.zip.data(), c.zip.size(), "bad.zip", &set)) << c.what;
    EXPECT_EQ(file.GetError().rfind("bad.zip: ", 0), 0u) << file.GetError();
    EXPECT_NE(file.GetError().find(c.error), std::string::npos) << c.what << ": " << file.GetError();
    EXPECT_EQ(file.GetError().find('\n'), std::string::npos) << c.what;
  }
}

TEST(VyrRoiSet, FilesLargerThanTheLimitAreNotRead) {
  CVyrRoiFile file;
  SVyrRoiLimits limits;
  // The other limits keep their defaults, so only the size of the file itself can cause the
  // refusal.
  limits.maxFileBytes = 100;
  file.SetLimits(limits);
  SVyrRoiSet set;
  const std::string path = VyrRoiFixture("imagej/RoiSet.zip");
  EXPECT_FALSE(file.Read(path, &set));
  EXPECT_NE(file.GetError().find(path + ": "), std::string::npos);
  EXPECT_NE(file.GetError().find("more than the limit of 100"), std::string::npos) << file.GetError();
  // A file that cannot be opened must give the system's reason, not one about limits.
  EXPECT_FALSE(file.Read(VyrRoiFixture("imagej/missing.roi"), &set));
  EXPECT_NE(file.GetError().find("No such file"), std::string::npos) << file.GetError();
}

} // namespace

namespace {

TEST(VyrRoiSet, ABombIsRefusedInBoundedMemory) {
  if (!VyrCanLimitAddressSpace()) {
    GTEST_SKIP() << "the address space cannot be limited under this tool";
  }
  // 128 MiB of zeros in about 128 KiB, once declaring its size and once 200 bytes.
  const std::string zeros(std::size_t{128} << 20, '\0');
  // Both archives are built before the limit is in force, as building them needs the full 128 MiB
  // of zeros.
  const std::vector<std::uint8_t> honest = VyrMakeZip({{"bomb.roi", zeros}});
  const std::vector<std::uint8_t> lying = LyingZip(zeros, 200);
  for (const std::vector<std::uint8_t>* zip : {&honest, &lying}) {
    // The limit is a quarter of what either entry inflates to, so a reader that unpacked the entry
    // whole before checking could not get through. The outcome is carried in the returned number:
    // 0 means refused with an error that names the .roi entry.
    const int code = VyrRunWithAddressSpaceLimit(std::uint64_t{32} << 20, [zip] {
      CVyrRoiFile file;
      SVyrRoiSet set;
      return !file.ReadMemory(zip->data(), zip->size(), "bomb.zip", &set) &&
                     file.GetError().find(".roi") != std::string::npos
                 ? 0
                 : 1;
    });
    EXPECT_EQ(code, 0) << (zip == &honest ? "declared" : "lying");
  }
}

} // namespace
