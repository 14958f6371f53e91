/*
 * Gives the io tests their inputs and their checks. PNG and TIFF files are assembled as byte
 * strings, so a test can declare headers that an ordinary writer would refuse, and then stored
 * with the whole-file writer. Pattern images supply known samples, and the read helpers run
 * CVyrImageFile and turn its outcome into gtest results. One helper runs a function in a forked
 * child under a memory limit, so that the limit never touches the test process itself.
 */
#include "VyrIoTestSupport.h"

#include <vyr/VyrImageFile.h>

#include <zlib.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string VyrReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is closed by its destructor, so a reader may open the path as soon as this returns.
void VyrWriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Each cast keeps the low byte of the shifted value: 0x01020304 becomes the bytes 1, 2, 3, 4. The
// list constructor keeps zero bytes, which a C string would end at.
std::string BigEndian32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

} // namespace

// The checksum runs over type and data but not the length, and takes exactly four bytes of `type`.
// An empty `data` leaves it unchanged, as for IEND.
std::string VyrPngChunk(const std::string& type, const std::string& data) {
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  return BigEndian32(static_cast<std::uint32_t>(data.size())) + type + data +
         BigEndian32(static_cast<std::uint32_t>(crc));
}

std::string VyrCraftPng(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType, const std::string& rows,
                        const std::string& chunks, int interlace) {
  std::string header = BigEndian32(width) + BigEndian32(height);
  // The two fixed zeros are the compression and filter methods, which brings the header to its 13
  // bytes.
  header += {static_cast<char>(bitDepth), static_cast<char>(colorType), 0, 0, static_cast<char>(interlace)};
  // compress reads `size` as the room available and overwrites it with the bytes used, so the
  // string starts at the upper bound and is cut afterwards.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
           static_cast<uLong>(rows.size()));
  packed.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + VyrPngChunk("IHDR", header) + chunks + VyrPngChunk("IDAT", packed) +
         VyrPngChunk("IEND", "");
}

namespace {

std::string Little(std::uint32_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    out += static_cast<char>((v >> (8 * i)) & 0xff);
  }
  return out;
}

bool IsLongTag(std::uint16_t tag) {
  // ImageWidth, ImageLength, StripOffsets, RowsPerStrip, StripByteCounts,
  // TileWidth, TileLength, TileOffsets, TileByteCounts.
  static constexpr std::uint16_t kLong[] = {256, 257, 273, 278, 279, 322, 323, 324, 325};
  return std::find(std::begin(kLong), std::end(kLong), tag) != std::end(kLong);
}

} // namespace

std::string VyrCraftTiff(const std::vector<std::vector<SVyrTiffTag>>& pages, const std::string& data) {
  std::string body = data;
  std::string out = "II" + Little(42, 2);
  // `at` is the file offset of the directory being written: the 8 header bytes and the data come
  // first. With 10 data bytes and a page of 3 tags, that directory is at 18 and the next at 18 + 2
  // + 36 + 4 = 60.
  std::size_t at = 8 + data.size();
  out += Little(static_cast<std::uint32_t>(pages.empty() ? 0 : at), 4);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    std::vector<SVyrTiffTag> tags = pages[p];
    // TIFF wants the entries of a directory in ascending tag order, so callers may list them in
    // any order.
    std::sort(tags.begin(), tags.end(), [](const SVyrTiffTag& a, const SVyrTiffTag& b) { return a.tag < b.tag; });
    const std::size_t next = at + 2 + 12 * tags.size() + 4;
    body += Little(static_cast<std::uint32_t>(tags.size()), 2);
    for (const SVyrTiffTag& t : tags) {
      const bool isLong = IsLongTag(t.tag);
      // Type 4 is LONG and 3 is SHORT. A SHORT sits in the first two bytes of the value field,
      // which in little-endian order are the low ones, so its value has to stay below 65536.
      body += Little(t.tag, 2) + Little(isLong ? 4 : 3, 2) + Little(1, 4) + Little(t.value, 4);
    }
    // A link of 0 ends the chain of directories.
    body += Little(static_cast<std::uint32_t>(p + 1 < pages.size() ? next : 0), 4);
    at = next;
  }
  return out + body;
}

bool VyrCanLimitAddressSpace() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#endif
#endif
  // valgrind preloads libraries with this name part into the program it runs, which gives it away.
  const char* preload = std::getenv("LD_PRELOAD");
  return preload == nullptr || std::strstr(preload, "vgpreload") == nullptr;
}

int VyrRunWithAddressSpaceLimit(std::uint64_t extraBytes, const std::function<int()>& body) {
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The first field of statm: the pages of the address space now.
    unsigned long long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    const bool known = statm != nullptr && std::fscanf(statm, "%llu", &pages) == 1;
    if (statm != nullptr) {
      std::fclose(statm);
    }
    const std::uint64_t now = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // Soft and hard limit are the same, so an unprivileged body cannot raise its limit again. If
    // the present size is unknown or the limit is refused, the child ends with 124 without running
    // the body.
    const rlimit limit{static_cast<rlim_t>(now + extraBytes), static_cast<rlim_t>(now + extraBytes)};
    if (!known || setrlimit(RLIMIT_AS, &limit) != 0) {
      _exit(124);
    }
    int code = 125;
    try {
      code = body();
    } catch (...) {
      code = 125;
    }
    std::fflush(nullptr);
    // _exit skips the exit handlers and static destructors inherited from the test process, and
    // does not flush, hence the call before. Only the low 8 bits of the code reach the parent, and
    // gtest failures recorded in the child do not, so the body has to express its verdict in 0 to
    // 255.
    _exit(code);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) {
    return -1;
  }
  // A child killed by signal 9 gives 137; a failed fork or wait has already given -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

CVyrImage VyrMakePattern(int width, int height, EVyrPixelType type, int channels, int seed) {
  CVyrImage image;
  image.Create(width, height, type, channels);
  const int range = type == VYR_PIXEL_U8 ? 256 : 65536;
  const bool isFloat = type == VYR_PIXEL_F32 || type == VYR_PIXEL_F64;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // 16-bit values are spread over both bytes, so that byte order shows.
        const int step = type == VYR_PIXEL_U16 ? 251 : 1;
        // At x = 1, y = 0 with seed 0 a U16 sample is 7 * 251 = 1757, or 0x06DD, whose bytes
        // differ. Quarters are exact in binary, so float samples of moderate size can be compared
        // exactly.
        const double value =
            isFloat ? 1000.0 * y + x + c / 4.0 + seed : ((7 * x + 13 * y + 29 * c + seed) * step) % range;
        image.SetValue(x, y, value, c);
      }
    }
  }
  return image;
}

std::vector<CVyrImage> VyrReadPages(const std::string& path, EVyrImageFormat expected) {
  CVyrImageFile file;
  std::vector<CVyrImage> pages;
  // These checks do not stop the test, and the pages are returned even after a failure, so callers
  // check the count before indexing.
  EXPECT_TRUE(file.Read(path, &pages)) << file.GetError();
  if (expected != VYR_FORMAT_NONE) {
    EXPECT_EQ(file.GetFormat(), expected) << path;
  }
  return pages;
}

void VyrExpectReadError(const std::string& path, const std::string& message) {
  CVyrImageFile file;
  // Two empty images stand in for the caller's earlier pages; a failed read must leave the count
  // at 2.
  std::vector<CVyrImage> pages(2);
  EXPECT_FALSE(file.Read(path, &pages));
  EXPECT_EQ(pages.size(), 2u);
  EXPECT_EQ(file.GetFormat(), VYR_FORMAT_NONE);
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(file.GetError().rfind(path + ": ", 0), 0u) << file.GetError();
  EXPECT_NE(file.GetError().find(message), std::string::npos) << file.GetError();
}

::testing::AssertionResult VyrSameImage(const CVyrImage& expected, const CVyrImage& actual) {
  // With equal dimensions established here, the loops below can use the bounds of `expected` for
  // both images.
  if (expected.GetPixelType() != actual.GetPixelType() || expected.GetWidth() != actual.GetWidth() ||
      expected.GetHeight() != actual.GetHeight() || expected.GetChannels() != actual.GetChannels()) {
    std::ostringstream text;
    text << "format differs: expected " << expected.GetWidth() << " x " << expected.GetHeight() << " type "
         << expected.GetPixelType() << " x" << expected.GetChannels() << ", got " << actual.GetWidth() << " x "
         << actual.GetHeight() << " type " << actual.GetPixelType() << " x" << actual.GetChannels();
    return ::testing::AssertionFailure() << text.str();
  }
  for (int y = 0; y < expected.GetHeight(); ++y) {
    for (int x = 0; x < expected.GetWidth(); ++x) {
      for (int c = 0; c < expected.GetChannels(); ++c) {
        // The first difference in row order ends the comparison. A NaN sample never equals itself,
        // so it counts as a difference.
        if (expected.GetValue(x, y, c) != actual.GetValue(x, y, c)) {
          return ::testing::AssertionFailure() << "sample (" << x << ", " << y << ") channel " << c << ": expected "
                                               << expected.GetValue(x, y, c) << ", got " << actual.GetValue(x, y, c);
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}
