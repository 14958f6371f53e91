// VyrOutputFile.h: CVyrOutputFile, an output file that appears whole or not
// at all.
//
// Open creates a temporary file beside the target, in the same folder, and
// the caller writes to it; Commit flushes it to the disk, closes it and
// renames it over the target in one step. A file that is never committed is
// removed, so a failure half-way leaves neither a partial target nor a stray
// temporary file; RemoveTemporariesOnSignals extends that to every signal
// that would end the process (SIGKILL cannot be caught and may leave one
// behind).
//
//   CVyrOutputFile out;
//   if (!out.Open("out/profile.csv")) { report(out.GetError()); }
//   std::fputs(text, out.GetStream());
//   if (!out.Commit()) { report(out.GetError()); }
//
// Errors are one line that names the file or folder. The target must be a
// regular file the user may write (access(W_OK)), a character device, or not
// exist yet. A symbolic link is followed and the file it points to is
// replaced, except in a sticky folder that others may write to and another
// user owns (/tmp), where a link is refused: following it there would pass
// by the kernel's protection of such links. A character device (/dev/null) is
// written in place, as a sink: nothing is renamed over it, and what was
// written before a failure stays written.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class CVyrOutputFile {
public:
  CVyrOutputFile() noexcept;
  CVyrOutputFile(const CVyrOutputFile&) = delete;
  CVyrOutputFile& operator=(const CVyrOutputFile&) = delete;
  /// Removes the temporary file unless it was committed.
  ~CVyrOutputFile();

  /// Creates the temporary file for `path` (or opens a character device).
  /// False, with GetError(), when the folder of `path` does not exist, `path`
  /// names a folder or another non-regular file, a file the user may not
  /// write, a link refused as above, or the temporary file cannot be created.
  bool Open(const std::string& path);
  /// The temporary file, open for binary writing; null before Open.
  std::FILE* GetStream() noexcept { return m_pStream; }
  /// Where the data goes until Commit: the temporary file's path, or the
  /// device itself for a sink; empty when not open.
  const std::string& GetTempPath() const noexcept { return m_WritePath; }
  /// The target as given to Open.
  const std::string& GetPath() const noexcept { return m_Path; }
  /// True when the target is a character device written in place.
  bool IsSink() const noexcept { return m_bSink; }
  /// True when the open target is the existing file at `path` (the same
  /// device and inode, however either is spelled or linked).
  bool IsSameFile(const std::string& path) const;
  /// True when both are open for the same target: the same existing file, or
  /// the same name in the same folder. Sinks are never the same.
  bool IsSameTarget(const CVyrOutputFile& other) const noexcept;

  /// Flushes the stream, syncs the file to the disk, closes it and renames
  /// it over the target, then syncs the folder. False, with GetError() and
  /// the temporary file removed, when a write failed.
  bool Commit();
  /// Commit for several files at once: every file is flushed, synced and
  /// closed before any is renamed, so a failure of any of them leaves every
  /// target as it was and every temporary file removed. False with the
  /// first failure's message in `error`. While they are renamed, each old
  /// target is kept under a second name beside it (a hard link, removed
  /// afterwards), so that a rename that fails after others succeeded undoes
  /// them: every target is again the file it was, and one that was new is
  /// removed. A target whose file system has no hard links is renamed last;
  /// should two such fail to commit, `error` names those already replaced.
  /// Signals wait until the renames are done or undone.
  static bool CommitAll(const std::vector<CVyrOutputFile*>& files, std::string* error);
  /// Closes and removes the temporary file; the target is left as it was.
  void Discard() noexcept;
  /// The reason of the last failure, naming the file.
  const std::string& GetError() const noexcept { return m_Error; }

  /// Installs handlers of every signal whose default action ends the
  /// process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,
  /// SIGXFSZ, SIGSEGV, the real-time signals ...; those not ignored and
  /// without a handler already) that remove the temporary files of every
  /// open CVyrOutputFile, then end the process by the same signal. Up to 32
  /// files are covered at a time, from a fixed table that the handler reads
  /// without allocating. Call once, early in main.
  static void RemoveTemporariesOnSignals();

private:
  bool Fail(const std::string& message);
  // Flush, sync and close the stream; the temporary file stays until Rename.
  bool Finish();
  bool Rename();

  std::string m_Path;
  std::string m_Target;
  std::string m_TempPath;
  std::string m_WritePath;
  std::string m_Error;
  std::FILE* m_pStream;
  unsigned int m_nMode;
  bool m_bSink;
  bool m_bExists;
  // The target: its device and inode when it exists, or else its folder's
  // and its name.
  unsigned long long m_nDevice;
  unsigned long long m_nInode;
  std::string m_Name;
  int m_nSlot;
};
