#include <vyr/VyrOutputFile.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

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
  const mode_t mask = umask(0);
  umask(mask);
  return 0666u & ~static_cast<unsigned int>(mask);
}

} // namespace

CVyrOutputFile::CVyrOutputFile() noexcept : m_pStream(nullptr), m_nMode(0) {}

CVyrOutputFile::~CVyrOutputFile() { Discard(); }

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
  if (path.empty()) {
    return Fail("an output file name is empty");
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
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
    if (!S_ISREG(st.st_mode)) {
      return Fail(path + ": not a regular file");
    }
    m_nMode = static_cast<unsigned int>(st.st_mode) & 07777u;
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
  std::string pattern = folder + "/." + NameOf(m_Target) + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) {
    return Fail(path + ": cannot create a file in '" + folder + "' (" + Reason() + ")");
  }
  m_TempPath = buffer.data();
  if (fchmod(fd, static_cast<mode_t>(m_nMode)) != 0 || (m_pStream = fdopen(fd, "wb")) == nullptr) {
    const std::string reason = Reason();
    close(fd);
    return Fail(path + ": " + reason);
  }
  return true;
}

bool CVyrOutputFile::Commit() {
  if (m_pStream == nullptr) {
    return Fail(m_Path + ": not open for writing");
  }
  bool written = std::fflush(m_pStream) == 0 && std::ferror(m_pStream) == 0;
  std::string reason = written ? std::string() : Reason();
  if (std::fclose(m_pStream) != 0 && written) {
    written = false;
    reason = Reason();
  }
  m_pStream = nullptr;
  if (!written) {
    return Fail(m_Path + ": cannot write (" + reason + ")");
  }
  if (std::rename(m_TempPath.c_str(), m_Target.c_str()) != 0) {
    return Fail(m_Path + ": cannot replace (" + Reason() + ")");
  }
  m_TempPath.clear();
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
}
