#include <vyr/VyrOutputFile.h>

#include "VyrIoTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

bool WriteAndCommit(CVyrOutputFile& out, const std::string& path, const std::string& text) {
  if (!out.Open(path)) {
    return false;
  }
  std::fputs(text.c_str(), out.GetStream());
  return out.Commit();
}

TEST(VyrOutputFile, ReplacesTheTargetOnlyOnCommit) {
  CVyrTempDir dir;
  const std::string path = dir.File("out.csv");
  VyrWriteBytes(path, "old\n");
  chmod(path.c_str(), 0640);
  {
    CVyrOutputFile out;
    ASSERT_TRUE(out.Open(path)) << out.GetError();
    std::fputs("half", out.GetStream());
    EXPECT_EQ(dir.List().size(), 2u); // the target and the temporary file beside it
    EXPECT_EQ(VyrReadBytes(path), "old\n");
  } // not committed: the temporary file goes, the target stays
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(VyrReadBytes(path), "old\n");

  CVyrOutputFile out;
  ASSERT_TRUE(WriteAndCommit(out, path, "new\n")) << out.GetError();
  EXPECT_EQ(dir.List(), std::vector<std::string>{"out.csv"});
  EXPECT_EQ(VyrReadBytes(path), "new\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(VyrOutputFile, WritesThroughASymbolicLink) {
  CVyrTempDir dir;
  VyrWriteBytes(dir.File("real.csv"), "old\n");
  std::filesystem::create_symlink("real.csv", dir.File("link.csv"));
  CVyrOutputFile out;
  ASSERT_TRUE(WriteAndCommit(out, dir.File("link.csv"), "new\n")) << out.GetError();
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.csv")));
  EXPECT_EQ(VyrReadBytes(dir.File("real.csv")), "new\n");
}

TEST(VyrOutputFile, RefusesTargetsThatCannotBeReplaced) {
  CVyrTempDir dir;
  std::filesystem::create_directory(dir.File("folder"));
  VyrWriteBytes(dir.File("file"), "");
  struct SCase {
    std::string path;
    std::string message;
  };
  const SCase cases[] = {
      {dir.File("missing/out.csv"),
       "output folder '" + dir.File("missing") + "' does not exist (for " + dir.File("missing/out.csv") + ")"},
      {dir.File("file/out.csv"),
       "output folder '" + dir.File("file") + "' does not exist (for " + dir.File("file/out.csv") + ")"},
      {dir.File("folder"), dir.File("folder") + ": is a folder, not a file"},
      {"/dev/null", "/dev/null: not a regular file"},
  };
  for (const SCase& c : cases) {
    CVyrOutputFile out;
    EXPECT_FALSE(out.Open(c.path));
    EXPECT_EQ(out.GetError(), c.message);
  }
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"file", "folder"}));
}

} // namespace
