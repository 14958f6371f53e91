// A host program that uses the installed library: extracts a line profile.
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
  return rect.right == 7 ? 0 : 1;
}
