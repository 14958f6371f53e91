/*
 * Creates a uniquely named scratch folder, lists its entries and removes the whole tree on
 * destruction.
 */
#include "VyrTempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

CVyrTempDir::CVyrTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vyr-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so the pattern must be a writable string and holds the
  // real path only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder");
  }
  m_Path = pattern;
}

CVyrTempDir::~CVyrTempDir() {
  // Taking an error code keeps remove_all from throwing out of the destructor on a file system
  // error.
  std::error_code ignored;
  std::filesystem::remove_all(m_Path, ignored);
}

std::vector<std::string> CVyrTempDir::List() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(m_Path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}
