// VyrFuzzScratch.h: the scratch files of a fuzz target that reads and writes
// files, one path for each extension, removed after each input by the
// target itself (libFuzzer may end the process without running destructors)
// and at the end.
//
//   static const CVyrFuzzScratch scratch("image-file", {".bin", ".tif"});
//   struct SCleanUp { ~SCleanUp() { scratch.Remove(); } } cleanUp;
//   std::ofstream(scratch.Path(0), std::ios::binary) ...
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <system_error>
#include <vector>

class CVyrFuzzScratch {
public:
  /// Paths vyr-fuzz-<target>-<random><extension> in the temporary folder,
  /// one for each of `extensions`; no file is made.
  CVyrFuzzScratch(const std::string& target, std::initializer_list<const char*> extensions) {
    std::random_device random;
    const std::string stem = "vyr-fuzz-" + target + "-" + std::to_string(random()) + std::to_string(random());
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    for (const char* extension : extensions) {
      m_Paths.push_back((dir / (stem + extension)).string());
    }
  }
  CVyrFuzzScratch(const CVyrFuzzScratch&) = delete;
  CVyrFuzzScratch& operator=(const CVyrFuzzScratch&) = delete;
  ~CVyrFuzzScratch() { Remove(); }

  /// Removes every file there is of the paths.
  void Remove() const noexcept {
    std::error_code ignored;
    for (const std::string& path : m_Paths) {
      std::filesystem::remove(path, ignored);
    }
  }

  /// The path with the k-th extension.
  const std::string& Path(std::size_t k) const noexcept { return m_Paths[k]; }

private:
  std::vector<std::string> m_Paths;
};
