// Runs the vyrsample under test (or another built program) as a child
// process and captures what it prints.
#pragma once

#include <string>
#include <vector>

struct SVyrToolRun {
  int exitCode; ///< the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

/// Runs `program` with `args`, standard input empty, and waits for it.
SVyrToolRun VyrRunProgram(const std::string& program, const std::vector<std::string>& args);
/// Runs the vyrsample built beside these tests.
SVyrToolRun VyrRunTool(const std::vector<std::string>& args);
