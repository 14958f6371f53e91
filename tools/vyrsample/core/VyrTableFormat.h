// VyrTableFormat.h: a profile as text, in CSV or JSON. Numbers are written
// with the fewest digits that read back to the same double. The text is
// written to the sink as it is made, a piece at a time, never held whole;
// a failed write throws CVyrToolError "<sink's name>: cannot write (<reason>)".
#pragma once

#include "VyrByteSink.h"
#include "VyrProfile.h"
#include "VyrProfileRequest.h"
#include "VyrProfileStats.h"

#include <vector>

/// A header "index,distance,x,y,<channels>,inside" and one line per sample.
/// A profile of several rows (--reduce none) has a value column per offset
/// and channel ("value@-1", "value@0", "value@+1"; "red@-1", "green@-1",
/// ..., the channels of one offset together) and an inside column per
/// offset ("inside@-1", ...).
void VyrWriteCsv(const SVyrProfile& profile, CVyrByteSink& sink);

/// The statistics table: a header "page,unit,length,count,mean,sd,min,max,
/// max_at" (for several channels a column per statistic and channel,
/// "count_red", "count_green", ..., "mean_red", ...) and a line per entry of
/// `pages`; the unit "pixel" for a profile in pixels, length and max_at in
/// the unit. `blankLineFirst` starts with an empty line, which parts it from
/// the profile's table before it.
void VyrWriteCsvStats(const SVyrProfile& profile, const std::vector<SVyrPageStats>& pages, CVyrByteSink& sink,
                      bool blankLineFirst = false);

/// One object: the image, page, region and interpolation of `request` (and
/// through the profile layer its width, reduce, mode and cval, and the
/// offsets of several rows), the channel names and a "samples" array of
/// {index, distance, x, y, values, inside}; with several rows, values holds
/// an array of channels per offset and inside a flag per offset. Values
/// that are not finite are null. A profile in a unit adds "calibration"
/// {unit, pixel_width, pixel_height, source[, frame_interval, time_unit]
/// [, slice_spacing]}; with `pages` given, "stats" holds the statistics of
/// request.page's entry (else the first) ({length, count, mean, sd, min, max, max_at}, a value per
/// channel but for the length) and, for several, "page_stats" an object per
/// page (the same with "page"); `samples` false leaves the samples out.
void VyrWriteJson(const SVyrProfile& profile, const SVyrProfileRequest& request, CVyrByteSink& sink,
                  const std::vector<SVyrPageStats>& pages = {}, bool samples = true);
