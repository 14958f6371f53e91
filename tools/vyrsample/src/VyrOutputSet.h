// VyrOutputSet.h: CVyrOutputSet, the output files of one command, opened
// before any work and committed together once everything has been written.
//
//   CVyrOutputSet outputs;
//   CVyrOutputFile* plot = outputs.Open("out/plot.png");   // throws on a missing folder
//   ... write ...
//   outputs.CommitAll();
//
// A command that throws half-way leaves no output behind: the set removes
// every temporary file that was not committed.
#pragma once

#include <vyr/VyrOutputFile.h>

#include <memory>
#include <string>
#include <vector>

class CVyrOutputSet {
public:
  /// Opens the temporary file for `path`. Throws CVyrToolError naming the file
  /// or its folder, also when another output of the set has the same name.
  CVyrOutputFile* Open(const std::string& path);
  /// Renames every file into place, in the order opened. Throws CVyrToolError
  /// on the first failure.
  void CommitAll();

private:
  std::vector<std::unique_ptr<CVyrOutputFile>> m_Files;
};
