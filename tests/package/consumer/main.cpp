// A host program that uses the installed library: extracts a line profile.
#include <vyr/VyrProfiles.h>
#include <vyr/VyrSampler.h>

#include <cstdio>

int main() {
  CVyrImage image;
  if (image.Create(8, 8, VYR_PIXEL_F32) != CVyrImage::ERR_NONE) {
    return 1;
  }
  for (int x = 0; x < 8; ++x) {
    image.SetValue(x, 3, 10.0 * x);
  }
  CVyrRxLine line(&image, CVyrRoiCoords{{0, 3}, {7, 3}});
  CVyrImage profile;
  if (!line.ExtractImg(&profile, true) || profile.GetWidth() != 8 || profile.GetValue(5, 0) != 50.0) {
    std::puts("unexpected profile");
    return 1;
  }
  RECT rect;
  line.GetBoundingRect(&rect);
  std::printf("profile of %d samples, rectangle %d %d %d %d\n", profile.GetWidth(), rect.left, rect.top, rect.right,
              rect.bottom);
  // A band of width 3 through the profile layer: the rows above and below
  // are 0, so the mean is a third of the line's values.
  CVyrProfilePath path;
  CVyrProfiler profiler(&image);
  CVyrProfileValues band;
  SVyrProfileOptions options;
  options.width = 3;
  if (path.SetRegion(line) != CVyrProfilePath::ERR_NONE ||
      profiler.Profile(path, options, &band) != CVyrProfiler::ERR_NONE || band.GetValue(0, 6) != 20.0) {
    std::puts("unexpected band profile");
    return 1;
  }
  return rect.right == 7 ? 0 : 1;
}
