// Runs the vyrsample under test (or another built program) as a child
// process and captures what it prints.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

struct SVyrToolRun {
  int exitCode; ///< the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

/// How the child runs: where its standard streams lead, and a cap on its
/// address space (setrlimit(RLIMIT_AS), in bytes; 0 for none).
struct SVyrRunOptions {
  std::string stdinPath = "/dev/null";
  /// Empty: captured into SVyrToolRun::out.
  std::string stdoutPath;
  std::size_t addressSpace = 0;
};

/// A child started by VyrStartProgram; VyrWaitProgram collects it.
struct SVyrStartedRun {
  pid_t pid;
  std::string outPath;
  std::string errPath;
};

/// Runs `program` with `args`, standard input empty, and waits for it.
SVyrToolRun VyrRunProgram(const std::string& program, const std::vector<std::string>& args,
                          const SVyrRunOptions& options = {});
/// Runs the vyrsample built beside these tests.
SVyrToolRun VyrRunTool(const std::vector<std::string>& args, const SVyrRunOptions& options = {});

/// Starts vyrsample with `args`, its output captured into files of `capture`
/// (a folder), the default action for every signal, and returns at once.
SVyrStartedRun VyrStartTool(const std::vector<std::string>& args, const std::string& capture,
                            const SVyrRunOptions& options = {});
/// Waits for the child of `run` and returns what it printed.
SVyrToolRun VyrWaitProgram(const SVyrStartedRun& run);

/// True in a build with AddressSanitizer, whose shadow memory does not fit
/// under an address-space limit: tests that set one skip there.
bool VyrUnderAddressSanitizer();
