// End-to-end: info, --help, --version, and the committed sample image.
#include "VyrToolFixtures.h"
#include "VyrToolRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(VyrSampleInfo, DescribesEveryPage) {
  const SVyrToolRun stack = VyrRunTool({"info", VyrFixture("stack.tif")});
  ASSERT_EQ(stack.exitCode, 0) << stack.err;
  // The path is expected exactly as it was passed in, and the whole output is compared, so an
  // extra line fails too.
  EXPECT_EQ(stack.out, VyrFixture("stack.tif") + ": TIFF, 3 pages\n"
                                                 "page 0: 32 x 8, 32-bit float, 1 channel (gray)\n"
                                                 "page 1: 32 x 8, 32-bit float, 1 channel (gray)\n"
                                                 "page 2: 32 x 8, 32-bit float, 1 channel (gray)\n");
  const SVyrToolRun rgb = VyrRunTool({"info", VyrFixture("rgb.png")});
  EXPECT_EQ(rgb.out, VyrFixture("rgb.png") + ": PNG, 1 page\npage 0: 20 x 10, 8-bit unsigned, 3 channels (RGB)\n");
}

TEST(VyrSampleInfo, DescribesThePagesFromTheHeadersOnly) {
  // A 16384 x 16384 PNG (1 GiB) of no pixels: described, never decoded.
  CVyrTempDir dir;
  // Two channels of 2 bytes on 16384 x 16384 pixels make 2^30 bytes, the size that decoding would
  // have to fill.
  VyrWriteBytes(dir.File("header.png"), VyrCraftPng(16384, 16384, 16, 4, ""));
  const SVyrToolRun run = VyrRunTool({"info", dir.File("header.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, dir.File("header.png") +
                         ": PNG, 1 page\npage 0: 16384 x 16384, 16-bit unsigned, 2 channels (gray, alpha)\n");
  // Sampling needs pixels, so the very file that info accepts must fail here with exit code 1 and
  // a message naming it.
  const SVyrToolRun line = VyrRunTool({"line", dir.File("header.png"), "0", "0", "3", "0"});
  EXPECT_EQ(line.exitCode, 1);
  EXPECT_NE(line.err.find(dir.File("header.png") + ": truncated or corrupt PNG"), std::string::npos) << line.err;
}

TEST(VyrSampleInfo, HelpShowsExamplesForEverySubcommand) {
  const SVyrToolRun version = VyrRunTool({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Adjacent literals are joined at compile time, so VYR_VERSION has to be a string literal.
  EXPECT_EQ(version.out, "vyrsample " VYR_VERSION "\n");
  const SVyrToolRun help = VyrRunTool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const std::string command : {"line", "circle", "arc", "inject", "info"}) {
    SCOPED_TRACE(command);
    // The two leading spaces and the trailing one tie the match to an indented command line; the
    // name merely appearing in prose is not enough.
    EXPECT_NE(help.out.find("  vyrsample " + command + " "), std::string::npos) << help.out;
    const SVyrToolRun own = VyrRunTool({command, "--help"});
    EXPECT_EQ(own.exitCode, 0);
    EXPECT_NE(own.out.find("Usage: vyrsample " + command), std::string::npos) << own.out;
    EXPECT_NE(own.out.find("Examples:\n  vyrsample " + command + " "), std::string::npos) << own.out;
  }
}

TEST(VyrSampleExample, CommittedSampleIsWhatItsGeneratorWrites) {
  CVyrTempDir out;
  // The generator writes into the temporary directory, so the committed image stays as it is and
  // can be compared afterwards.
  const SVyrToolRun run = VyrRunProgram(VYR_MAKE_SAMPLE_PATH, {out.File("sample.png")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<CVyrImage> made = VyrReadPages(out.File("sample.png"));
  const std::vector<CVyrImage> committed = VyrReadPages(VYR_SAMPLE_IMAGE);
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(committed.size(), 1u);
  // Decoded images are compared, not file bytes: the same pixels under another PNG compression
  // still pass.
  EXPECT_TRUE(VyrSameImage(committed[0], made[0]));
}

} // namespace
