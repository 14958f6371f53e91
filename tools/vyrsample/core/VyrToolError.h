// VyrToolError.h: CVyrToolError, a failure of the tool that ends it with a
// one-line message on standard error and a non-zero exit code.
//
//   throw CVyrToolError("cells.png: empty file");
#pragma once

#include <stdexcept>
#include <string>

class CVyrToolError : public std::runtime_error {
public:
  /// Exit code for bad input (files, regions, pages); usage errors exit with 2.
  static constexpr int kBadInput = 1;

  explicit CVyrToolError(const std::string& message, int exitCode = kBadInput)
      : std::runtime_error(message), m_nExitCode(exitCode) {}

  int GetExitCode() const noexcept { return m_nExitCode; }

private:
  int m_nExitCode;
};
