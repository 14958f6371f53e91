// VyrOutputFile.h: CVyrOutputFile, an output file that appears whole or not
// at all.
//
// Open creates a temporary file beside the target, in the same folder, and
// the caller writes to it; Commit closes it and renames it over the target in
// one step. A file that is never committed is removed, so a failure half-way
// leaves neither a partial target nor a stray temporary file.
//
//   CVyrOutputFile out;
//   if (!out.Open("out/profile.csv")) { report(out.GetError()); }
//   std::fputs(text, out.GetStream());
//   if (!out.Commit()) { report(out.GetError()); }
//
// Errors are one line that names the file or folder. The target must be a
// regular file or not exist yet; a symbolic link is followed, and the file it
// points to is replaced.
#pragma once

#include <cstdio>
#include <string>

class CVyrOutputFile {
public:
  CVyrOutputFile() noexcept;
  CVyrOutputFile(const CVyrOutputFile&) = delete;
  CVyrOutputFile& operator=(const CVyrOutputFile&) = delete;
  /// Removes the temporary file unless it was committed.
  ~CVyrOutputFile();

  /// Creates the temporary file for `path`. False, with GetError(), when the
  /// folder of `path` does not exist, `path` names a folder or another
  /// non-regular file, or the temporary file cannot be created.
  bool Open(const std::string& path);
  /// The temporary file, open for binary writing; null before Open.
  std::FILE* GetStream() noexcept { return m_pStream; }
  /// Where the data goes until Commit: the temporary file's path.
  const std::string& GetTempPath() const noexcept { return m_TempPath; }
  /// The target as given to Open.
  const std::string& GetPath() const noexcept { return m_Path; }
  /// Closes the stream and renames the temporary file over the target. False,
  /// with GetError() and the temporary file removed, when a write failed.
  bool Commit();
  /// Closes and removes the temporary file; the target is left as it was.
  void Discard() noexcept;
  /// The reason of the last failure, naming the file.
  const std::string& GetError() const noexcept { return m_Error; }

private:
  bool Fail(const std::string& message);

  std::string m_Path;
  std::string m_Target;
  std::string m_TempPath;
  std::string m_Error;
  std::FILE* m_pStream;
  unsigned int m_nMode;
};
