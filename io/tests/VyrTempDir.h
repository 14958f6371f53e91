// VyrTempDir.h: CVyrTempDir, a scratch folder for the io and tool tests.
#pragma once

#include <string>
#include <vector>

/// A fresh folder under the system's temporary folder, removed with all it
/// holds when the object goes.
class CVyrTempDir {
public:
  CVyrTempDir();
  CVyrTempDir(const CVyrTempDir&) = delete;
  CVyrTempDir& operator=(const CVyrTempDir&) = delete;
  ~CVyrTempDir();

  const std::string& GetPath() const noexcept { return m_Path; }
  /// The path of `name` inside the folder.
  std::string File(const std::string& name) const { return m_Path + "/" + name; }
  /// The names of the entries in the folder, hidden ones included, sorted.
  std::vector<std::string> List() const;

private:
  std::string m_Path;
};
