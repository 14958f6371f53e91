/*
 * Computes the test images from formulas of the pixel position and writes them when a fixture is
 * first asked for. VyrFixture reaches them through VyrFixtureDir and MakeFixtures, and the folder
 * is a static that lives until the program ends. A failed write throws, so no test goes on with a
 * missing image.
 */
#include "VyrToolFixtures.h"

#include <vyr/VyrImageFile.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace {

CVyrImage Fill(int width, int height, EVyrPixelType type, int channels,
               const std::function<double(int, int, int)>& value) {
  CVyrImage image;
  image.Create(width, height, type, channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        image.SetValue(x, y, value(x, y, c), c);
      }
    }
  }
  return image;
}

void Write(const CVyrTempDir& dir, const std::string& name, const std::vector<CVyrImage>& pages) {
  CVyrImageFile file;
  if (!file.Write(dir.File(name), pages)) {
    throw std::runtime_error(file.GetError());
  }
}

const CVyrTempDir& MakeFixtures() {
  static const CVyrTempDir dir;
  const auto coord = [](int page) { return [page](int x, int y, int) { return VyrCoordinateValue(x, y, page); }; };
  Write(dir, "coord.tif", {Fill(40, 30, VYR_PIXEL_F32, 1, coord(0))});
  // The largest value, 29039 at (39, 29), fits 16 bits.
  Write(dir, "coord16.png", {Fill(40, 30, VYR_PIXEL_U16, 1, coord(0))});
  Write(dir, "stack.tif",
        {Fill(32, 8, VYR_PIXEL_F32, 1, coord(0)), Fill(32, 8, VYR_PIXEL_F32, 1, coord(1)),
         Fill(32, 8, VYR_PIXEL_F32, 1, coord(2))});
  Write(dir, "rgb.png", {Fill(20, 10, VYR_PIXEL_U8, 3, [](int x, int y, int c) {
          return c == 0 ? 10.0 * x : c == 1 ? 20.0 * y : 7.0;
        })});
  Write(dir, "gray.png", {Fill(64, 48, VYR_PIXEL_U8, 1, [](int x, int y, int) { return (3 * x + 5 * y) % 256; })});
  Write(dir, "other.png", {Fill(64, 48, VYR_PIXEL_U8, 1, [](int x, int y, int) { return (11 * x + 2 * y) % 256; })});
  return dir;
}

} // namespace

// x and y stay readable as decimal digits while x < 1000 and y < 100: (3, 7) on page 2 gives
// 207003.
double VyrCoordinateValue(double x, double y, int page) { return 1000.0 * y + x + 100000.0 * page; }

const CVyrTempDir& VyrFixtureDir() {
  // The static runs MakeFixtures once; if it throws, the next call tries again.
  static const CVyrTempDir& dir = MakeFixtures();
  return dir;
}

std::string VyrFixture(const std::string& name) { return VyrFixtureDir().File(name); }
