// VyrTableFormat.h: a profile as text, in CSV or JSON. Numbers are written
// with the fewest digits that read back to the same double. The text is
// written to the sink as it is made, a piece at a time, never held whole;
// a failed write throws CVyrToolError "<sink's name>: cannot write (<reason>)".
#pragma once

#include "VyrByteSink.h"
#include "VyrProfile.h"
#include "VyrProfileRequest.h"

/// A header "index,distance,x,y,<channels>,inside" and one line per sample.
/// A profile of several rows (--reduce none) has a value column per offset
/// and channel ("value@-1", "value@0", "value@+1"; "red@-1", "green@-1",
/// ..., the channels of one offset together) and an inside column per
/// offset ("inside@-1", ...).
void VyrWriteCsv(const SVyrProfile& profile, CVyrByteSink& sink);

/// One object: the image, page, region and interpolation of `request` (and
/// through the profile layer its width, reduce, mode and cval, and the
/// offsets of several rows), the channel names and a "samples" array of
/// {index, distance, x, y, values, inside}; with several rows, values holds
/// an array of channels per offset and inside a flag per offset. Values
/// that are not finite are null.
void VyrWriteJson(const SVyrProfile& profile, const SVyrProfileRequest& request, CVyrByteSink& sink);
