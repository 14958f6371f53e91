/*
 * Writes an output under a temporary name beside its target and renames it over the target at the
 * end, so a write that fails leaves the old file whole. Open picks the target, the mode and the
 * temporary file; the caller writes; CommitAll then finishes every file, renames each and syncs
 * the folders. Discard drops an output that is not yet renamed and runs from Fail and the
 * destructor. Character devices such as /dev/null are written directly instead. A process-wide
 * slot table lets a signal handler remove temporary files.
 */
#include <vyr/VyrOutputFile.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Reason() { return std::strerror(errno); }

// The mode a new file gets from open(2): 0666 less the process's umask.
unsigned int NewFileMode() {
  // umask can be read only by setting it, so it is changed and put back at once; a mask of 022
  // gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned int>(mask);
}

// A sticky folder that others may write to and another user owns: there the
// kernel follows a link only for its owner (protected symlinks), and a name
// resolved on the user's behalf could lead anywhere another user chose.
bool IsSharedFolder(const std::string& folder) {
  struct stat st {};
  return stat(folder.c_str(), &st) == 0 && (st.st_mode & S_ISVTX) != 0 && (st.st_mode & S_IWOTH) != 0 &&
         st.st_uid != geteuid();
}

// The temporary files that a signal removes. The handler reads only this
// table: a slot is claimed (1) before its path is written and armed (2)
// after, so the handler never sees half a path.
constexpr int kSlots = 32;
// A plain array and a lock-free flag, because a signal handler may neither allocate nor take a
// lock.
struct STempSlot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
STempSlot g_TempSlots[kSlots];

int ArmSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    return -1;
  }
  for (int i = 0; i < kSlots; ++i) {
    // A failed exchange overwrites expected with the slot's state, so it starts at 0 again for
    // each slot.
    int expected = 0;
    if (g_TempSlots[i].state.compare_exchange_strong(expected, 1)) {
      std::memcpy(g_TempSlots[i].path, path.c_str(), path.size() + 1);
      g_TempSlots[i].state.store(2);
      return i;
    }
  }
  return -1; // a full table: this file is not removed on a signal
}

void DisarmSlot(int slot) noexcept {
  if (slot >= 0) {
    g_TempSlots[slot].state.store(0);
  }
}

extern "C" void RemoveTemporariesAndDie(int sig) {
  for (STempSlot& slot : g_TempSlots) {
    if (slot.state.load() == 2) {
      unlink(slot.path);
    }
  }
  // SA_RESETHAND restored the default action: the signal, blocked while this
  // handler runs, ends the process as soon as it returns.
  raise(sig);
}

bool SyncFolder(const std::string& folder, std::string* error) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = "output folder '" + folder + "': cannot open to sync it (" + Reason() + ")";
    return false;
  }
  // Some file systems cannot sync a folder (EINVAL): their renames are as
  // durable as they get.
  const bool synced = fsync(fd) == 0 || errno == EINVAL;
  const std::string reason = synced ? std::string() : Reason();
  close(fd);
  if (!synced) {
    *error = "output folder '" + folder + "': cannot sync (" + reason + ")";
  }
  return synced;
}

} // namespace

CVyrOutputFile::CVyrOutputFile() noexcept
    : m_pStream(nullptr), m_nMode(0), m_bSink(false), m_bExists(false), m_nDevice(0), m_nInode(0), m_nSlot(-1) {}

CVyrOutputFile::~CVyrOutputFile() { Discard(); }

// The message is built, errno text included, before Discard runs and can change errno.
bool CVyrOutputFile::Fail(const std::string& message) {
  Discard();
  m_Error = message;
  return false;
}

bool CVyrOutputFile::Open(const std::string& path) {
  Discard();
  m_Path = path;
  m_Target = path;
  m_Error.clear();
  m_bSink = false;
  m_bExists = false;
  if (path.empty()) {
    return Fail("an output file name is empty");
  }
  struct stat st {};
  // lstat sees the link itself, where stat would follow it before the shared-folder check.
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      if (IsSharedFolder(FolderOf(path))) {
        return Fail(path + ": a symbolic link in a sticky folder that others may write to and another user owns: "
                           "not followed (name the file it leads to)");
      }
      // Replace the file the link points to, not the link itself.
      char resolved[PATH_MAX];
      if (realpath(path.c_str(), resolved) == nullptr || stat(resolved, &st) != 0) {
        return Fail(path + ": a symbolic link that leads nowhere (" + Reason() + ")");
      }
      m_Target = resolved;
    }
    if (S_ISDIR(st.st_mode)) {
      return Fail(path + ": is a folder, not a file");
    }
    if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
      return Fail(path + ": not a regular file");
    }
    // rename needs write permission on the folder only and would replace a read-only file, hence
    // the explicit test.
    if (access(m_Target.c_str(), W_OK) != 0) {
      return Fail(path + ": write-protected (" + Reason() + "); not replaced");
    }
    m_bExists = true;
    m_nDevice = static_cast<unsigned long long>(st.st_dev);
    m_nInode = static_cast<unsigned long long>(st.st_ino);
    m_nMode = static_cast<unsigned int>(st.st_mode) & 07777u;
    // A device is written in place, since a rename would put a regular file where the device was.
    if (S_ISCHR(st.st_mode)) {
      const int fd = open(m_Target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 || (m_pStream = fdopen(fd, "wb")) == nullptr) {
        const std::string reason = Reason();
        if (fd >= 0) {
          close(fd);
        }
        return Fail(path + ": cannot open (" + reason + ")");
      }
      m_bSink = true;
      m_WritePath = m_Target;
      return true;
    }
  } else if (errno == ENOENT || errno == ENOTDIR) {
    m_nMode = NewFileMode();
  } else {
    return Fail(path + ": " + Reason());
  }

  const std::string folder = FolderOf(m_Target);
  struct stat folderStat {};
  if (stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) {
    return Fail("output folder '" + folder + "' does not exist (for " + path + ")");
  }
  if (!m_bExists) {
    // A file that does not exist yet has no inode, so its folder's identity and its name stand in
    // for it in IsSameTarget.
    m_nDevice = static_cast<unsigned long long>(folderStat.st_dev);
    m_nInode = static_cast<unsigned long long>(folderStat.st_ino);
    m_Name = NameOf(m_Target);
  }
  // The temporary file sits in the target's folder because rename cannot cross file systems;
  // out/a.png is first written as out/.a.png. followed by six characters.
  std::string pattern = folder + "/." + NameOf(m_Target) + ".XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    return Fail(path + ": cannot create a file in '" + folder + "' (" + Reason() + ")");
  }
  m_TempPath = pattern;
  m_WritePath = pattern;
  m_nSlot = ArmSlot(m_TempPath);
  // mkstemp creates the file with mode 0600, so the mode of the old file, or the default for a new
  // one, is set here.
  if (fchmod(fd, static_cast<mode_t>(m_nMode)) != 0 || (m_pStream = fdopen(fd, "wb")) == nullptr) {
    const std::string reason = Reason();
    close(fd);
    return Fail(path + ": " + reason);
  }
  return true;
}

// Follows links and compares device and inode, so another name for the existing target matches
// too; a new output or a sink never matches.
bool CVyrOutputFile::IsSameFile(const std::string& path) const {
  struct stat st {};
  return m_bExists && !m_bSink && stat(path.c_str(), &st) == 0 &&
         static_cast<unsigned long long>(st.st_dev) == m_nDevice &&
         static_cast<unsigned long long>(st.st_ino) == m_nInode;
}

// Two new files in one folder share the folder's identity, so their names decide; for existing
// files device and inode are enough, and hard links match.
bool CVyrOutputFile::IsSameTarget(const CVyrOutputFile& other) const noexcept {
  return !m_bSink && !other.m_bSink && m_bExists == other.m_bExists && m_nDevice == other.m_nDevice &&
         m_nInode == other.m_nInode && (m_bExists || m_Name == other.m_Name);
}

bool CVyrOutputFile::Finish() {
  if (m_pStream == nullptr) {
    // No stream but a write path means an earlier Finish succeeded, so a second call simply
    // reports success.
    return m_WritePath.empty() ? Fail(m_Path + ": not open for writing") : true;
  }
  // fflush hands the buffered bytes to the kernel, and only then can fsync put them on disk.
  bool written = std::fflush(m_pStream) == 0 && std::ferror(m_pStream) == 0;
  std::string reason = written ? std::string() : Reason();
  // A sink has nothing to sync (and /dev/null cannot).
  if (written && !m_bSink && fsync(fileno(m_pStream)) != 0) {
    written = false;
    reason = Reason();
  }
  if (std::fclose(m_pStream) != 0 && written) {
    written = false;
    reason = Reason();
  }
  // Cleared before Fail, whose Discard would otherwise close the stream a second time.
  m_pStream = nullptr;
  if (!written) {
    return Fail(m_Path + ": cannot write (" + reason + ")");
  }
  return true;
}

bool CVyrOutputFile::Rename() {
  if (m_bSink) {
    m_WritePath.clear();
    return true;
  }
  if (std::rename(m_TempPath.c_str(), m_Target.c_str()) != 0) {
    return Fail(m_Path + ": cannot replace (" + Reason() + ")");
  }
  DisarmSlot(m_nSlot);
  m_nSlot = -1;
  m_TempPath.clear();
  m_WritePath.clear();
  return true;
}

bool CVyrOutputFile::Commit() { return CommitAll({this}, &m_Error); }

bool CVyrOutputFile::CommitAll(const std::vector<CVyrOutputFile*>& files, std::string* error) {
  const auto failAll = [&](const CVyrOutputFile* failed) {
    *error = failed->GetError();
    for (CVyrOutputFile* file : files) {
      file->Discard();
    }
    return false;
  };
  // Every file is finished before the first rename, so a full disk during writing leaves all
  // targets as they were; a later rename failure does not undo earlier ones.
  for (CVyrOutputFile* file : files) {
    if (!file->Finish()) {
      return failAll(file);
    }
  }
  std::set<std::string> folders;
  for (CVyrOutputFile* file : files) {
    const bool sink = file->m_bSink;
    if (!file->Rename()) {
      return failAll(file);
    }
    if (!sink) {
      folders.insert(FolderOf(file->m_Target));
    }
  }
  for (const std::string& folder : folders) {
    if (!SyncFolder(folder, error)) {
      // The renames have already happened, so false here means the new files are in place but may
      // not survive a crash.
      return false;
    }
  }
  return true;
}

void CVyrOutputFile::Discard() noexcept {
  if (m_pStream != nullptr) {
    std::fclose(m_pStream);
    m_pStream = nullptr;
  }
  if (!m_TempPath.empty()) {
    unlink(m_TempPath.c_str());
    m_TempPath.clear();
  }
  // Disarmed after the unlink, so a signal in between still finds the path.
  DisarmSlot(m_nSlot);
  m_nSlot = -1;
  m_WritePath.clear();
}

// Sets handlers for the whole process; outputs need not be open yet, as the handler looks at the
// slots only when a signal arrives.
void CVyrOutputFile::RemoveTemporariesOnSignals() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // An ignored signal stays ignored (nohup, a background job's SIGINT).
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(sig, &action, nullptr);
  }
}
