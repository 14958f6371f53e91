// VyrOutputSet.h: CVyrOutputSet, the output files of one command, opened
// before any work and committed together once everything has been written.
//
//   CVyrOutputSet outputs({request.image});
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
  /// A set whose outputs may not replace any of `inputs` (compared by device
  /// and inode, not by name).
  explicit CVyrOutputSet(std::vector<std::string> inputs = {});

  /// Opens the temporary file for `path`. Throws CVyrToolError naming the file
  /// or its folder, also when `path` is one of the inputs or the same file as
  /// another output of the set, however it is spelled.
  CVyrOutputFile* Open(const std::string& path);
  /// Writes every file to the disk, then renames every one into place.
  /// Throws CVyrToolError on the first failure, leaving every target as it
  /// was.
  void CommitAll();

private:
  std::vector<std::string> m_Inputs;
  std::vector<std::unique_ptr<CVyrOutputFile>> m_Files;
};
