#include <vyr/VyrOutputFile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <pthread.h>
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
    if (access(m_Target.c_str(), W_OK) != 0) {
      return Fail(path + ": write-protected (" + Reason() + "); not replaced");
    }
    m_bExists = true;
    m_nDevice = static_cast<unsigned long long>(st.st_dev);
    m_nInode = static_cast<unsigned long long>(st.st_ino);
    m_nMode = static_cast<unsigned int>(st.st_mode) & 07777u;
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
    m_nDevice = static_cast<unsigned long long>(folderStat.st_dev);
    m_nInode = static_cast<unsigned long long>(folderStat.st_ino);
    m_Name = NameOf(m_Target);
  }
  std::string pattern = folder + "/." + NameOf(m_Target) + ".XXXXXX";
  // A signal between creating the file and arming its slot would leave the
  // file behind: signals wait until the slot is armed.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  const int fd = mkstemp(pattern.data());
  const int created = errno;
  if (fd >= 0) {
    m_nSlot = ArmSlot(pattern);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) {
    errno = created;
    return Fail(path + ": cannot create a file in '" + folder + "' (" + Reason() + ")");
  }
  m_TempPath = pattern;
  m_WritePath = pattern;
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

namespace {

// Blocks every signal that can be blocked while it lives: the renames of a
// commit and their undoing run to the end, and a signal that came meanwhile
// takes effect after them.
class CSignalsHeld {
public:
  CSignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &m_Previous);
  }
  CSignalsHeld(const CSignalsHeld&) = delete;
  CSignalsHeld& operator=(const CSignalsHeld&) = delete;
  ~CSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_Previous, nullptr); }

private:
  sigset_t m_Previous;
};

// How a rename into place is undone: a target that did not exist is removed,
// one kept under a second name (a hard link) is renamed back, and one that
// could not be kept (no hard link there: a file system without them, or
// another user's file where the kernel protects hard links) cannot be undone.
enum EUndo { UNDO_REMOVE, UNDO_RESTORE, UNDO_NONE };

} // namespace

bool CVyrOutputFile::CommitAll(const std::vector<CVyrOutputFile*>& files, std::string* error) {
  const auto failAll = [&](const CVyrOutputFile* failed) {
    *error = failed->GetError();
    for (CVyrOutputFile* file : files) {
      file->Discard();
    }
    return false;
  };
  for (CVyrOutputFile* file : files) {
    if (!file->Finish()) {
      return failAll(file);
    }
  }
  struct SStep {
    CVyrOutputFile* file;
    EUndo undo;
    std::string backup;
  };
  std::vector<SStep> steps;
  for (CVyrOutputFile* file : files) {
    if (!file->m_bSink) {
      steps.push_back({file, UNDO_NONE, std::string()});
    }
  }
  const CSignalsHeld held;
  // With several files, each old target is kept under a second name beside
  // it until every rename has succeeded; a target that cannot be kept is
  // renamed last, where a failure of its own needs no undoing.
  if (steps.size() > 1) {
    for (SStep& step : steps) {
      const std::string backup = step.file->m_TempPath + ".old";
      if (link(step.file->m_Target.c_str(), backup.c_str()) == 0) {
        step.undo = UNDO_RESTORE;
        step.backup = backup;
      } else if (errno == ENOENT) {
        step.undo = UNDO_REMOVE;
      }
    }
    std::stable_partition(steps.begin(), steps.end(), [](const SStep& step) { return step.undo != UNDO_NONE; });
  }
  const auto dropBackups = [&](std::size_t from) {
    for (std::size_t i = from; i < steps.size(); ++i) {
      if (!steps[i].backup.empty()) {
        unlink(steps[i].backup.c_str());
      }
    }
  };
  for (std::size_t k = 0; k < steps.size(); ++k) {
    if (steps[k].file->Rename()) {
      continue;
    }
    // Undo the renames before, the last first.
    std::vector<std::string> left;
    for (std::size_t i = k; i-- > 0;) {
      const SStep& step = steps[i];
      const char* target = step.file->m_Target.c_str();
      if (step.undo == UNDO_RESTORE && std::rename(step.backup.c_str(), target) != 0) {
        left.insert(left.begin(), step.file->m_Path + " (the old file is " + step.backup + ")");
      } else if (step.undo == UNDO_NONE || (step.undo == UNDO_REMOVE && unlink(target) != 0)) {
        left.insert(left.begin(), step.file->m_Path);
      }
    }
    dropBackups(k);
    std::string message = steps[k].file->GetError();
    for (std::size_t i = 0; i < left.size(); ++i) {
      message += (i == 0 ? "; replaced already and not restored: " : ", ") + left[i];
    }
    failAll(steps[k].file);
    *error = message;
    return false;
  }
  dropBackups(0);
  std::set<std::string> folders;
  for (const SStep& step : steps) {
    folders.insert(FolderOf(step.file->m_Target));
  }
  for (CVyrOutputFile* file : files) {
    if (file->m_bSink) {
      file->Rename(); // written in place: nothing is renamed
    }
  }
  for (const std::string& folder : folders) {
    if (!SyncFolder(folder, error)) {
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

void CVyrOutputFile::RemoveTemporariesOnSignals() {
  for (int sig = 1; sig < NSIG; ++sig) {
    // Those whose default is to be ignored, to stop or to continue the
    // process, and those that cannot be caught, keep their action.
    switch (sig) {
    case SIGKILL:
    case SIGSTOP:
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGCONT:
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
#ifdef SIGINFO
    case SIGINFO:
#endif
      continue;
    default: break;
    }
    struct sigaction old {};
    // An ignored signal stays ignored (nohup, a background job's SIGINT), and
    // one that has a handler keeps it (a sanitizer's, for SIGSEGV); numbers
    // that the C library reserves for itself fail here.
    if (sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndDie;
    // Another signal waits until the handler has ended the process.
    sigfillset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigaction(sig, &action, nullptr);
  }
}
