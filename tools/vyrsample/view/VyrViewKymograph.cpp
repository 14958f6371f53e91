/*
 * Runs the command line's profile code on a copy of the request, with its output files pointed
 * into a temporary folder, then reads the kymograph back as bytes and as a picture. The folder
 * lives exactly as long as the call, also when something throws.
 */
#include "VyrViewKymograph.h"

#include "VyrCommands.h"
#include "VyrToolError.h"
#include "VyrViewContrast.h"
#include "VyrViewNames.h"

#include <vyr/VyrImageFile.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// A folder of its own under the system's temporary folder, removed with
// everything in it when it goes.
class CScratch {
public:
  CScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vyrsample-view-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw CVyrToolError("cannot make a temporary folder for the kymograph");
    }
    m_Path = pattern;
  }
  CScratch(const CScratch&) = delete;
  CScratch& operator=(const CScratch&) = delete;
  ~CScratch() {
    std::error_code ignored;
    // The overload with an error code reports a failed removal there instead of throwing out of a
    // destructor.
    std::filesystem::remove_all(m_Path, ignored);
  }
  std::string File(const char* name) const { return (m_Path / name).string(); }

private:
  std::filesystem::path m_Path;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that could not be opened has its fail bit set and ends up here.
  if (!in.good() && !in.eof()) {
    throw CVyrToolError(path + ": cannot read the kymograph back");
  }
  return bytes;
}

} // namespace

SVyrViewKymograph VyrMakeViewKymograph(const SVyrProfileRequest& request) {
  // Declared first and so destroyed last, after the image file below that reads from this folder.
  const CScratch scratch;
  SVyrProfileRequest run = request;
  run.allPages = true;
  run.kymograph = scratch.File("kymograph.tif");
  run.output = scratch.File("profile.csv");
  run.plot.clear();
  run.overlay.clear();
  run.stats = false;
  run.statsOnly = false;
  VyrRunProfile(run);
  SVyrViewKymograph kymo;
  kymo.tiff = ReadAll(run.kymograph);
  CVyrImageFile file;
  CVyrImage first;
  if (!file.ReadPage(run.kymograph, 0, &first)) {
    throw CVyrToolError("the kymograph cannot be read back: " + file.GetError());
  }
  kymo.png = VyrViewPicturePng(first, SVyrDisplay{});
  kymo.fileName = VyrViewRegionStem(request) + "-kymograph.tif";
  return kymo;
}
