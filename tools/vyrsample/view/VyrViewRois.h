// VyrViewRois.h: the viewer's list of regions in and out of ROI files
// (VyrRoiFile.h: .roi, a ROI set .zip, GeoJSON).
//
// A region travels as a parameter roi=KIND|WIDTH|X0,Y0,X1,Y1,...|NAME, the
// page's kinds: line, circle (centre, then a point on the rim), path, or
// freehand (a path drawn by hand). Arcs have no kind in these files.
//
//   std::string name;
//   res.set_content(VyrViewSaveRois(params, "cells.png", &name), "application/zip");
#pragma once

#include "VyrViewQuery.h"

#include <string>

/// The file of the regions `params` name (roi=..., at least one), in format
/// "zip" (the default), "roi" (exactly one region) or "geojson", and its
/// download name into `*fileName` ("cells-rois.zip", or the region's name
/// for one .roi). Throws CVyrViewRefusal (400) naming the parameter or the
/// region.
std::string VyrViewSaveRois(const TVyrViewParams& params, const std::string& image, std::string* fileName);

/// {"regions": [{"name", "kind", "pts", "width"}], "refused": ["..."]}: the
/// regions of the ROI file `bytes`, at whole pixels (rounded), and one line
/// for each region the page cannot hold (ovals that are not circles,
/// rectangles, ...). Throws CVyrViewRefusal (400) with the file's error when
/// it cannot be read.
std::string VyrViewOpenRois(const std::string& bytes);
