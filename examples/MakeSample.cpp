// MakeSample: writes the sample image that the README's demo profiles.
//
//   vyr_make_sample examples/sample.png
//
// 256 x 256 pixels of 8-bit gray: a diagonal gradient, a target of
// concentric rings, a bright square with sharp edges, a dark disc and a soft
// bump, so that a line and a circle through them give telling profiles. The
// pixels come from integer and correctly rounded double arithmetic only (no
// transcendental functions), so every platform writes the same image.
#include <vyr/VyrImageFile.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSize = 256;

double Distance(int x, int y, int cx, int cy) {
  const double dx = x - cx;
  const double dy = y - cy;
  return std::sqrt(dx * dx + dy * dy);
}

double SampleValue(int x, int y) {
  // Rings: a triangle wave of the distance from (76, 76), 16 pixels a period.
  const double ring = Distance(x, y, 76, 76);
  if (ring <= 56.0) {
    return 40.0 + 190.0 * std::fabs(std::fmod(ring, 16.0) - 8.0) / 8.0;
  }
  if (x >= 150 && x <= 214 && y >= 112 && y <= 176) {
    return 235.0;
  }
  if (Distance(x, y, 200, 60) <= 30.0) {
    return 12.0;
  }
  double value = 40.0 + (x + y) / 4.0;
  // A bump that falls off as 1 - d^2 / R^2 around (72, 196).
  const double bump = Distance(x, y, 72, 196) / 40.0;
  if (bump < 1.0) {
    value += 90.0 * (1.0 - bump * bump);
  }
  return value;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vyr_make_sample OUT.png\n");
    return 2;
  }
  CVyrImage image;
  image.Create(kSize, kSize, VYR_PIXEL_U8);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      image.SetValue(x, y, SampleValue(x, y)); // rounded half up
    }
  }
  CVyrImageFile file;
  if (!file.Write(argv[1], {image})) {
    std::fprintf(stderr, "vyr_make_sample: %s\n", file.GetError().c_str());
    return 1;
  }
  return 0;
}
