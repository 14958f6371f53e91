/*
 * Writes values along a region of one page and saves all the pages to the output. The values come
 * from a constant or from a file and are shaped to the region's samples, so the region has to be
 * built and sampled before they are made.
 */
#include "VyrCommands.h"

#include "VyrImageLoading.h"
#include "VyrOutputSet.h"
#include "VyrRegionFactory.h"
#include "VyrToolError.h"
#include "VyrValuesFile.h"

#include <vyr/VyrImageFile.h>

#include <cmath>

int VyrRunInject(const SVyrInjectRequest& request) {
  // The copy may replace the image it is made from (the rename makes that
  // one step), never the values it reads.
  CVyrOutputSet outputs(request.valuesFile.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{request.valuesFile});
  CVyrOutputFile* out = outputs.Open(request.output);

  std::vector<CVyrImage> pages = VyrLoadPages(request.image);
  // A reference into pages, not a copy: the region writes through it, and the later write of pages
  // then carries the change.
  CVyrImage& page = VyrSelectPage(pages, request.page, request.image);
  const EVyrPixelType type = page.GetPixelType();
  if (request.value && std::isnan(*request.value) && type != VYR_PIXEL_F32 && type != VYR_PIXEL_F64) {
    throw CVyrToolError("--value nan: " + request.image + " holds integer samples, which cannot be NaN");
  }
  const auto region = VyrMakeRegion(request.region, &page, request.image);
  TVyrPhsPointList samples;
  if (!region->GetPhysicalCoords(&samples) || samples.IsEmpty()) {
    throw CVyrToolError("the region has no samples");
  }
  CVyrImage values = request.value ? VyrConstantValues(*request.value, samples.GetSize(), page.GetChannels())
                                   : VyrReadValuesFile(request.valuesFile, samples.GetSize(), page.GetChannels());
  if (!region->InjectImg(&values)) {
    throw CVyrToolError("the values cannot be written along the region");
  }
  CVyrImageFile file;
  if (!file.Write(out, pages)) {
    throw CVyrToolError(file.GetError());
  }
  // Reached only after the write succeeded; an error above throws past it.
  outputs.CommitAll();
  return 0;
}
