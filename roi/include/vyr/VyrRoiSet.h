// VyrRoiSet.h: SVyrRoiSet, what a ROI file gave: the regions read, in the
// file's order, and one line for each region that was refused.
//
//   SVyrRoiSet set;
//   if (file.Read("RoiSet.zip", &set)) {
//     for (const SVyrRoiRefusal& r : set.refused) std::fprintf(stderr, "%s\n", r.message.c_str());
//     measure(set.rois);
//   }
#pragma once

#include <vyr/VyrRoi.h>

#include <cstddef>
#include <string>
#include <vector>

/// A region of the file that was not read.
struct SVyrRoiRefusal {
  std::size_t index = 0;              ///< its place among all the file's regions, from 0
  std::string name;                   ///< its name (the entry's name in an archive when it has none)
  EVyrRoiKind kind = VYR_ROI_UNKNOWN; ///< what it is, VYR_ROI_UNKNOWN when it could not be decoded
  std::string message;                ///< one line: the file, the region's name and the reason
};

struct SVyrRoiSet {
  std::vector<SVyrRoi> rois;
  std::vector<SVyrRoiRefusal> refused;
};
