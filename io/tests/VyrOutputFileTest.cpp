#include <vyr/VyrOutputFile.h>

#include "VyrIoTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns false for a refused Open as well as for a failed Commit, with the reason left in `out`.
// The text is short and stays in the stream's buffer, so a write error comes out in Commit, as
// with /dev/full below.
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
  // Differs from the 0600 of a typical temporary file and from the common 0644, so the check at
  // the end can tell that the new file took over the old one's mode.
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
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(VyrOutputFile, WritesThroughASymbolicLink) {
  CVyrTempDir dir;
  VyrWriteBytes(dir.File("real.csv"), "old\n");
  // The link text is relative and so is resolved from the link's own folder. A rename onto the
  // link itself would leave a regular file in its place and real.csv unchanged, which the two
  // checks at the end would show.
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
      {dir.File("fifo"), dir.File("fifo") + ": not a regular file"},
  };
  // The table above holds only strings, so the FIFO can be made after it, but it must exist before
  // the loop. Opening a FIFO for writing normally waits for a reader; there is none here, so the
  // refusal has to come without such a wait.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  for (const SCase& c : cases) {
    CVyrOutputFile out;
    EXPECT_FALSE(out.Open(c.path));
    EXPECT_EQ(out.GetError(), c.message);
  }
  // Only the three entries made above remain: no refusal left a temporary file behind.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"fifo", "file", "folder"}));
}

// Runs `body` as user `uid` in a child process (when running as root) or in
// this one, and returns its result: 0 when every check of `body` held.
int RunAsUser(uid_t uid, int (*body)(const std::string&), const std::string& arg) {
  if (geteuid() != 0) {
    return body(arg);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    // The group is changed first, since after setuid the process no longer has the right to do it.
    // _exit leaves without running exit handlers or flushing stdio buffers inherited from the
    // parent. 100 means that the change of user failed, a value `body` must not use.
    _exit(setgid(uid) == 0 && setuid(uid) == 0 ? body(arg) : 100);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit status has 8 bits, so `body` has to return 0 to 255. 101 stands for a child that did
  // not exit normally, for example one killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// Serves as user id and as group id, both for chown and in the child process.
constexpr uid_t kOtherUser = 65534;

// 0: the write-protected file is refused by name and kept, a writable one
// beside it is replaced.
int WriteProtectedChecks(const std::string& folder) {
  // Failures are returned as numbers because a gtest check that fails in a forked child is not
  // recorded in the parent: 1 the file was opened, 2 the message differs, 3 the writable file was
  // not replaced or the locked one changed. The same object is opened again after its refusal.
  CVyrOutputFile out;
  if (out.Open(folder + "/locked.csv")) {
    return 1;
  }
  if (out.GetError() != folder + "/locked.csv: write-protected (Permission denied); not replaced") {
    std::fprintf(stderr, "%s\n", out.GetError().c_str());
    return 2;
  }
  return WriteAndCommit(out, folder + "/open.csv", "new\n") && VyrReadBytes(folder + "/locked.csv") == "old\n" ? 0 : 3;
}

TEST(VyrOutputFile, RefusesAFileTheUserMayNotWrite) {
  CVyrTempDir dir;
  VyrWriteBytes(dir.File("locked.csv"), "old\n");
  VyrWriteBytes(dir.File("open.csv"), "old\n");
  // Renaming a file over this one needs write permission on the folder only, so the mode alone
  // would not stop a replacement: the refusal has to come from a check of the file itself.
  chmod(dir.File("locked.csv").c_str(), 0444);
  // Root may write anything: the checks run as another user, who owns it all.
  const uid_t user = geteuid() == 0 ? kOtherUser : geteuid();
  if (geteuid() == 0) {
    // The empty name stands for the folder, which the other user must own to create temporary
    // files in it.
    for (const std::string& name : {std::string(), std::string("/locked.csv"), std::string("/open.csv")}) {
      ASSERT_EQ(chown((dir.GetPath() + name).c_str(), kOtherUser, kOtherUser), 0);
    }
  }
  EXPECT_EQ(RunAsUser(user, WriteProtectedChecks, dir.GetPath()), 0);
  EXPECT_EQ(VyrReadBytes(dir.File("open.csv")), "new\n");
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"locked.csv", "open.csv"}));
}

TEST(VyrOutputFile, FollowsNoLinkInAFolderSharedWithOthers) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs a folder owned by another user";
  }
  CVyrTempDir dir;
  const std::string shared = dir.File("shared");
  std::filesystem::create_directory(shared);
  // 01777 lets everyone create files here, while the sticky bit keeps users from removing or
  // renaming those of others.
  chmod(shared.c_str(), 01777);
  VyrWriteBytes(dir.File("real.csv"), "old\n");
  std::filesystem::create_symlink("../real.csv", shared + "/link.csv");
  // A sticky folder of one's own: the link is followed, as elsewhere.
  CVyrOutputFile out;
  ASSERT_TRUE(WriteAndCommit(out, shared + "/link.csv", "new\n")) << out.GetError();
  EXPECT_EQ(VyrReadBytes(dir.File("real.csv")), "new\n");
  // Owned by another user: nothing is resolved.
  ASSERT_EQ(chown(shared.c_str(), kOtherUser, kOtherUser), 0);
  EXPECT_FALSE(WriteAndCommit(out, shared + "/link.csv", "newer\n"));
  EXPECT_EQ(out.GetError(), shared + "/link.csv: a symbolic link in a sticky folder that others may write to and "
                                     "another user owns: not followed (name the file it leads to)");
  EXPECT_EQ(VyrReadBytes(dir.File("real.csv")), "new\n");
  EXPECT_TRUE(std::filesystem::is_symlink(shared + "/link.csv"));
  // The link is the only entry left, so the refused write made no temporary file in the shared
  // folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), {}), 1);
}

TEST(VyrOutputFile, CommitsAllOrNothing) {
  CVyrTempDir dir;
  VyrWriteBytes(dir.File("a.csv"), "old a\n");
  CVyrOutputFile a;
  CVyrOutputFile b;
  ASSERT_TRUE(a.Open(dir.File("a.csv")));
  ASSERT_TRUE(b.Open(dir.File("b.csv")));
  std::fputs("new a\n", a.GetStream());
  std::fputs("new b\n", b.GetStream());
  // b's disk is full: its buffered bytes fail when they are flushed.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // /dev/full can be opened but fails each write with "no space left". Putting it under b's
  // descriptor keeps the stream and its buffered text, so the error appears only at the flush.
  // This must happen before anything flushes b.
  ASSERT_GE(dup2(full, fileno(b.GetStream())), 0);
  close(full);
  std::string error;
  EXPECT_FALSE(CVyrOutputFile::CommitAll({&a, &b}, &error));
  EXPECT_EQ(error, dir.File("b.csv") + ": cannot write (No space left on device)");
  // a had no error of its own, yet its target stays old, and b.csv, which did not exist before, is
  // not created.
  EXPECT_EQ(dir.List(), std::vector<std::string>{"a.csv"});
  EXPECT_EQ(VyrReadBytes(dir.File("a.csv")), "old a\n");

  // Both objects are opened again after the failed commit, and the text has to be written anew.
  ASSERT_TRUE(a.Open(dir.File("a.csv")));
  ASSERT_TRUE(b.Open(dir.File("b.csv")));
  std::fputs("new a\n", a.GetStream());
  std::fputs("new b\n", b.GetStream());
  EXPECT_TRUE(CVyrOutputFile::CommitAll({&a, &b}, &error)) << error;
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"a.csv", "b.csv"}));
  EXPECT_EQ(VyrReadBytes(dir.File("a.csv")) + VyrReadBytes(dir.File("b.csv")), "new a\nnew b\n");
}

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Four outputs and a sink, and the rename of one made to fail after the
// others before it succeeded: its temporary file removed behind its back,
// or a non-empty folder put in its way (both refused for root too). Every
// target must be again the file it was, a new one gone, and nothing else
// left in the folder.
TEST(VyrOutputFile, AFailedRenameUndoesTheRenamesBeforeIt) {
  const std::vector<std::string> names = {"a.csv", "b.csv", "c.csv", "d.csv"};
  const std::string c = names[2]; // the one that does not exist yet
  struct SCase {
    std::size_t failing;
    bool folderInTheWay;
    std::string reason;
  };
  const SCase cases[] = {
      {0, false, "No such file or directory"},
      {1, false, "No such file or directory"},
      {2, false, "No such file or directory"},
      {3, false, "No such file or directory"},
      {2, true, "Is a directory"}, // in the way of the new file
      {1, true, "Is a directory"}, // of one that was a file when opened
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(names[k.failing] + (k.folderInTheWay ? " folder" : " temporary removed"));
    CVyrTempDir dir;
    for (const std::string& name : names) {
      if (name != c) {
        VyrWriteBytes(dir.File(name), "old " + name);
      }
    }
    std::vector<CVyrOutputFile> files(names.size() + 1);
    std::vector<CVyrOutputFile*> all;
    for (std::size_t i = 0; i < files.size(); ++i) {
      ASSERT_TRUE(files[i].Open(i < names.size() ? dir.File(names[i]) : "/dev/null")) << files[i].GetError();
      std::fputs("new\n", files[i].GetStream());
      all.push_back(&files[i]);
    }
    const std::string failing = dir.File(names[k.failing]);
    if (k.folderInTheWay) {
      std::filesystem::remove(failing);
      std::filesystem::create_directory(failing);
      VyrWriteBytes(failing + "/inside", "kept");
    } else {
      ASSERT_EQ(unlink(files[k.failing].GetTempPath().c_str()), 0);
    }
    std::vector<ino_t> inodes;
    for (const std::string& name : names) {
      inodes.push_back(InodeOf(dir.File(name)));
    }
    std::vector<std::string> before; // the targets, without the temporary files
    for (const std::string& name : dir.List()) {
      if (name[0] != '.') {
        before.push_back(name);
      }
    }

    std::string error;
    EXPECT_FALSE(CVyrOutputFile::CommitAll(all, &error));
    EXPECT_EQ(error, failing + ": cannot replace (" + k.reason + ")");
    EXPECT_EQ(dir.List(), before);
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_EQ(InodeOf(dir.File(names[i])), inodes[i]) << names[i];
      if (i != k.failing && names[i] != c) {
        EXPECT_EQ(VyrReadBytes(dir.File(names[i])), "old " + names[i]);
      }
    }
    if (k.folderInTheWay) {
      EXPECT_EQ(VyrReadBytes(failing + "/inside"), "kept");
    }
  }
}

TEST(VyrOutputFile, WritesIntoACharacterDeviceInPlace) {
  CVyrOutputFile out;
  ASSERT_TRUE(WriteAndCommit(out, "/dev/null", "anything\n")) << out.GetError();
  EXPECT_EQ(out.GetTempPath(), ""); // after the commit
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  // The path must still be a device: a rename over it, which root may do, would have left a
  // regular file.
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_FALSE(WriteAndCommit(out, "/dev/full", "anything\n"));
  EXPECT_EQ(out.GetError(), "/dev/full: cannot write (No space left on device)");
}

} // namespace
