// End-to-end: outputs never replace an input or each other, are written
// whole or not at all, leave no temporary file behind on a signal, and go to
// character devices as plain sinks.
#include "VyrToolFixtures.h"
#include "VyrToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// `a` is taken by value, so a base command line such as `line` is copied and stays unchanged for
// the next case.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(VyrSampleOutputs, RefuseToReplaceAnInputOrEachOther) {
  const CVyrTempDir out;
  const std::string img = out.File("img.png");
  const std::string original = VyrReadBytes(VyrFixture("gray.png"));
  VyrWriteBytes(img, original);
  // A second name for the same file: the paths differ in every character that matters, so only a
  // check of the file's identity, not of its spelling, can refuse this output.
  std::filesystem::create_hard_link(img, out.File("hard.png"));
  // Four rows, one for each sample of the line from (0, 0) to (3, 0), so the values themselves
  // give inject no cause to fail.
  VyrWriteBytes(out.File("v.tif"), "1\n2\n3\n4\n");
  const std::vector<std::string> line = {"line", img, "0", "0", "3", "0"};
  struct SCase {
    std::string name;
    std::vector<std::string> args;
    std::string message;
  };
  const SCase cases[] = {
      {"table over the image", Concat(line, {"-o", img}), img + ": the same file as the input " + img},
      {"plot over the image", Concat(line, {"--plot", img}), img + ": the same file as the input " + img},
      {"overlay over the image", Concat(line, {"--overlay", out.GetPath() + "/./img.png"}),
       out.GetPath() + "/./img.png: the same file as the input " + img},
      {"a hard link to the image", Concat(line, {"-o", out.File("hard.png")}),
       out.File("hard.png") + ": the same file as the input " + img},
      {"two spellings of one new file", Concat(line, {"-o", out.GetPath() + "/./p.png", "--plot", out.File("p.png")}),
       out.File("p.png") + ": named for two outputs (as " + out.GetPath() + "/./p.png)"},
      {"inject over its values",
       {"inject", img, "line", "0", "0", "3", "0", "--values", out.File("v.tif"), "-o", out.File("v.tif")},
       out.File("v.tif") + ": the same file as the input " + out.File("v.tif")},
  };
  // Listed once all the inputs exist. The same list after a run shows that neither a temporary
  // file nor a new output such as p.png was left in the folder.
  const std::vector<std::string> before = out.List();
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the original bytes, so an image damaged by one case cannot make the
    // next ones fail too.
    VyrWriteBytes(img, original);
    const SVyrToolRun run = VyrRunTool(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "vyrsample: " + c.message + "\n");
    EXPECT_EQ(VyrReadBytes(img), original);
    EXPECT_EQ(out.List(), before);
  }
  // inject writes the image it reads, in one step.
  const SVyrToolRun run = VyrRunTool({"inject", img, "line", "0", "0", "3", "0", "--value", "7", "-o", img});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(out.List(), before);
  // Pixel (2, 0) lies in the middle of the line, so it must carry the injected value once the
  // image is read back from disk.
  EXPECT_EQ(VyrReadPages(img).at(0).GetValue(2, 0), 7.0);
  EXPECT_EQ(VyrReadBytes(out.File("hard.png")), original); // rename gave img.png a new file
}

// No core file from the signals whose default action writes one, while
// it lives (the children inherit the limit).
class CNoCoreFiles {
public:
  CNoCoreFiles() {
    getrlimit(RLIMIT_CORE, &m_Previous);
    const rlimit none{0, m_Previous.rlim_max};
    setrlimit(RLIMIT_CORE, &none);
  }
  CNoCoreFiles(const CNoCoreFiles&) = delete;
  CNoCoreFiles& operator=(const CNoCoreFiles&) = delete;
  ~CNoCoreFiles() { setrlimit(RLIMIT_CORE, &m_Previous); }

private:
  rlimit m_Previous{};
};

TEST(VyrSampleOutputs, ATemporaryFileGoesOnASignal) {
  const CVyrTempDir in;
  const std::string fifo = in.File("values");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const CNoCoreFiles noCores;
  // Every kind of signal that ends a process: to end it, with a core file,
  // a timer's, the user's, the real-time ones.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGABRT, SIGXCPU, SIGALRM, SIGVTALRM, SIGPROF,
                        SIGUSR1, SIGUSR2, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(sig);
    const CVyrTempDir out;
    const CVyrTempDir capture;
    // The output is opened first; the run then waits for a writer of the fifo.
    const SVyrStartedRun started = VyrStartTool(
        {"inject", VyrFixture("coord.tif"), "line", "0", "0", "5", "0", "--values", fifo, "-o", out.File("x.tif")},
        capture.GetPath());
    for (int i = 0; i < 2000 && out.List().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(out.List().size(), 1u);
    if (kill(started.pid, sig) != 0) {
      // A tool the tests run under may keep some signals for itself (valgrind
      // refuses to send the last real-time ones): that signal is not tried.
      kill(started.pid, SIGKILL);
      VyrWaitProgram(started);
      continue;
    }
    const SVyrToolRun run = VyrWaitProgram(started);
    EXPECT_EQ(run.exitCode, 128 + sig);
    EXPECT_TRUE(out.List().empty()) << out.List().front();
  }
}

// A file over the size limit (ulimit -f): the write that crosses it ends
// the run by SIGXFSZ, and the temporary file goes with it.
TEST(VyrSampleOutputs, ATemporaryFileGoesOverTheFileSizeLimit) {
  const CVyrTempDir out;
  const SVyrToolRun run = VyrRunProgram("/bin/sh", {"-c", "ulimit -f 4 && ulimit -c 0 && exec \"$0\" \"$@\"",
                                                    VYRSAMPLE_PATH, "line", VyrFixture("gray.png"), "0", "0", "63",
                                                    "47", "-o", "/dev/null", "--plot", out.File("p.svg")});
  EXPECT_EQ(run.exitCode, 128 + SIGXFSZ);
  EXPECT_TRUE(out.List().empty()) << out.List().front();
}

TEST(VyrSampleOutputs, CharacterDevicesAreSinks) {
  const CVyrTempDir out;
  const std::vector<std::string> line = {"line", VyrFixture("coord.tif"), "0", "0", "5", "0"};
  SVyrToolRun run = VyrRunTool(Concat(line, {"-o", "/dev/null", "--plot", out.File("p.svg")}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The plot is the sole file in the folder: the table went to the device and left nothing beside
  // it.
  EXPECT_EQ(out.List(), std::vector<std::string>{"p.svg"});
  struct stat st {};
  // Renaming a finished file over the device would turn it into a regular file; its type shows
  // that this did not happen.
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A full disk: the system's reason, and no other output renamed into place.
  std::filesystem::remove(out.File("p.svg"));
  // Each write to /dev/full fails with ENOSPC. The plot of the earlier run was removed first, so
  // any p.svg found now would come from this failed run.
  run = VyrRunTool(Concat(line, {"-o", "/dev/full", "--plot", out.File("p.svg")}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "vyrsample: /dev/full: cannot write (No space left on device)\n");
  EXPECT_TRUE(out.List().empty());
  // Without -o the table goes to standard output, here sent to /dev/full; the last field, 0, sets
  // no memory limit.
  run = VyrRunTool(line, {"/dev/null", "/dev/full", 0});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "vyrsample: standard output: cannot write (No space left on device)\n");
}

TEST(VyrSampleOutputs, TheTableFormatFollowsTheExtension) {
  const CVyrTempDir out;
  const std::vector<std::string> line = {"line", VyrFixture("coord.tif"), "0", "0", "5", "0"};
  // The two texts from standard output are the references: each file below must match one of them
  // byte for byte.
  const std::string csv = VyrRunTool(line).out;
  const std::string json = VyrRunTool(Concat(line, {"--format", "json"})).out;
  ASSERT_EQ(VyrRunTool(Concat(line, {"-o", out.File("t.json")})).exitCode, 0);
  EXPECT_EQ(VyrReadBytes(out.File("t.json")), json);
  ASSERT_EQ(VyrRunTool(Concat(line, {"-o", out.File("u.JSON")})).exitCode, 0);
  EXPECT_EQ(VyrReadBytes(out.File("u.JSON")), json);
  ASSERT_EQ(VyrRunTool(Concat(line, {"-o", out.File("t.csv")})).exitCode, 0);
  EXPECT_EQ(VyrReadBytes(out.File("t.csv")), csv);
  // An explicit --format wins over the extension, so v.json holds CSV.
  ASSERT_EQ(VyrRunTool(Concat(line, {"--format", "csv", "-o", out.File("v.json")})).exitCode, 0);
  EXPECT_EQ(VyrReadBytes(out.File("v.json")), csv);
}

TEST(VyrSampleOutputs, AMistypedSubcommandNamesTheClosest) {
  struct SCase {
    std::string word;
    std::string message;
  };
  const SCase cases[] = {
      {"lien", "vyrsample: 'lien' is not a subcommand; did you mean 'line'?\n"},
      {"circel", "vyrsample: 'circel' is not a subcommand; did you mean 'circle'?\n"},
      {"injcet", "vyrsample: 'injcet' is not a subcommand; did you mean 'inject'?\n"},
      {"histogram", "vyrsample: 'histogram' is not a subcommand (line, circle, arc, path, inject, info, view, volume, "
                    "straighten, measure)\n"},
  };
  for (const SCase& c : cases) {
    const SVyrToolRun run = VyrRunTool({c.word, VyrFixture("coord.tif"), "0", "0", "5", "0"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, c.message);
  }
}

} // namespace
