// End-to-end: outputs built from small inputs stay within a small address
// space (setrlimit(RLIMIT_AS) in the child): tables are streamed, the
// kymograph is held once, and an endless --values stream is cut short.
#include "VyrToolFixtures.h"
#include "VyrToolRunner.h"

#include <vyr/VyrImageFile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A circle of 785 400 samples about a 40 x 30 image: its table is 55 MB of
// CSV and 107 MB of JSON, its profile about 50 MB.
const std::vector<std::string> kBigCircle = {"circle", "", "20", "15", "125020", "15"};

std::vector<std::string> BigCircle(const std::vector<std::string>& options) {
  std::vector<std::string> args = kBigCircle;
  args[1] = VyrFixture("coord.tif");
  args.insert(args.end(), options.begin(), options.end());
  return args;
}

TEST(VyrSampleMemory, TablesAreStreamed) {
  if (VyrUnderAddressSanitizer()) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
  }
  for (const char* format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    const SVyrToolRun run =
        VyrRunTool(BigCircle({"--format", format, "-o", "/dev/null"}), {"/dev/null", "", 160 * kMiB});
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
}

TEST(VyrSampleMemory, TheKymographIsHeldOnce) {
  if (VyrUnderAddressSanitizer()) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
  }
  // 128 pages of 4 x 3: a kymograph of 188 500 samples x 128 rows, 96 MB;
  // the run needs about 140 MB with it held once, 200 MB with a copy.
  const CVyrTempDir dir;
  CVyrImage page;
  page.Create(4, 3, VYR_PIXEL_F32, 1);
  CVyrImageFile file;
  ASSERT_TRUE(file.Write(dir.File("stack.tif"), std::vector<CVyrImage>(128, page))) << file.GetError();
  const SVyrToolRun run = VyrRunTool({"circle", dir.File("stack.tif"), "2", "1", "30002", "1", "--all-pages",
                                      "--kymograph", dir.File("k.tif"), "-o", "/dev/null"},
                                     {"/dev/null", "", 176 * kMiB});
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(VyrSampleMemory, AStackLargerThanTheAddressSpaceIsReadAPageAtATime) {
  if (VyrUnderAddressSanitizer()) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
  }
  // 512 pages of 256 x 256 float32: 128 MiB decoded, more than the child may
  // map; its kymograph is 512 rows of 256 samples, 512 KiB. Page p holds
  // 1000 p + x.
  constexpr int kPages = 512;
  constexpr int kSide = 256;
  const CVyrTempDir dir;
  {
    std::vector<CVyrImage> pages(kPages);
    for (int p = 0; p < kPages; ++p) {
      pages[static_cast<std::size_t>(p)].Create(kSide, kSide, VYR_PIXEL_F32, 1);
      for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<float*>(static_cast<std::uint8_t*>(pages[static_cast<std::size_t>(p)].GetData()) +
                                             y * pages[static_cast<std::size_t>(p)].GetStride());
        for (int x = 0; x < kSide; ++x) {
          row[x] = static_cast<float>(1000 * p + x);
        }
      }
    }
    CVyrImageFile file;
    ASSERT_TRUE(file.Write(dir.File("stack.tif"), pages)) << file.GetError();
  }
  for (const char* workers : {"1", "4"}) {
    SCOPED_TRACE(workers);
    const std::string out = dir.File(std::string("k") + workers + ".tif");
    const SVyrToolRun run = VyrRunTool({"line", dir.File("stack.tif"), "0", "7", "255", "7", "--all-pages",
                                        "--kymograph", out, "--workers", workers, "-o", "/dev/null"},
                                       {"/dev/null", "", 96 * kMiB});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    CVyrImageFile file;
    std::vector<CVyrImage> kymograph;
    ASSERT_TRUE(file.Read(out, &kymograph)) << file.GetError();
    ASSERT_EQ(kymograph.size(), 1u);
    ASSERT_EQ(kymograph[0].GetWidth(), kSide);
    ASSERT_EQ(kymograph[0].GetHeight(), kPages);
    for (int p : {0, 1, 255, 510, 511}) {
      const auto* row = reinterpret_cast<const float*>(static_cast<const std::uint8_t*>(kymograph[0].GetData()) +
                                                       p * kymograph[0].GetStride());
      for (int x : {0, 100, 255}) {
        EXPECT_EQ(row[x], static_cast<float>(1000 * p + x)) << "page " << p << ", x " << x;
      }
    }
  }
}

TEST(VyrSampleMemory, AnEndlessValuesStreamIsCutShort) {
  if (VyrUnderAddressSanitizer()) {
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
  }
  signal(SIGPIPE, SIG_IGN);
  const CVyrTempDir dir;
  const std::string fifo = dir.File("values");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  // Rows of "1" for as long as the tool reads them.
  std::thread writer([&] {
    int fd = -1;
    while (fd < 0 && !done.load()) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    if (fd < 0) {
      return;
    }
    fcntl(fd, F_SETFL, 0);
    const std::string rows(1 << 16, '\n');
    std::string ones;
    for (std::size_t i = 0; i < rows.size() / 2; ++i) {
      ones += "1\n";
    }
    while (write(fd, ones.data(), ones.size()) > 0) {
    }
    close(fd);
  });
  const SVyrToolRun run = VyrRunTool(
      {"inject", VyrFixture("coord.tif"), "line", "0", "0", "5", "0", "--values", fifo, "-o", dir.File("x.tif")},
      {"/dev/null", "", 160 * kMiB});
  done.store(true);
  writer.join();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "vyrsample: " + fifo + ":7: more than 6 rows of values, the region has 6 samples\n");
}

} // namespace
