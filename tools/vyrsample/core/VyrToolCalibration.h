// VyrToolCalibration.h: the tool's use of a file's calibration: the lines
// `info` prints, and the scale a kymograph inherits from its stack.
#pragma once

#include "VyrProfile.h"
#include "VyrScaleRequest.h"

#include <vyr/VyrCalibration.h>
#include <vyr/VyrVector.h>

#include <string>
#include <vector>

/// The lines `info` prints after the pages, each without its newline:
///   calibration: 0.25 x 0.5 µm per pixel (ImageJ description)
///   calibration: 0.25 µm x 0.5 s per pixel (ImageJ description)   (a kymograph)
///   frame interval: 0.75 s
///   slice spacing: 2 µm
/// None for a file without calibration, so that its description stays as it
/// was.
std::vector<std::string> VyrDescribeCalibration(const SVyrCalibration& calibration);

/// The calibration of a kymograph read along `samples` (in pixels) through a
/// stack calibrated by `stack`: x in the stack's unit per sample step (the
/// path's calibrated length over its steps, each step
/// sqrt((dx w)^2 + (dy h)^2)), y in the frame interval, else in the slice
/// spacing, else in frames. No calibration (IsEmpty()) when the stack has no
/// pixel size in one length unit or the path has fewer than two samples.
SVyrCalibration VyrKymographCalibration(const SVyrCalibration& stack, const TVyrPhsPointList& samples);

/// The calibration of the image file at `path` (CVyrImageFile::ReadCalibration),
/// each warning about its metadata printed to standard error as one line
/// "vyrsample: warning: ...". A file whose headers cannot be read gives a
/// warning and no calibration: the caller has read its pages already.
/// `oneLine` puts every warning into one line, the file named once.
SVyrCalibration VyrLoadCalibration(const std::string& path, bool oneLine = false);

/// The scale a profile command measures its distances in: `file`'s
/// calibration (that of the image) when it measures x and y in one length
/// unit (IsSpatial), with the pixel size and frame interval of `request`
/// instead where it gives them; pixels with request.pixels. A file whose x
/// and y differ in kind (a kymograph's length and time) is measured in
/// pixels.
SVyrProfileScale VyrResolveScale(const SVyrScaleRequest& request, const SVyrCalibration& file);

/// `scale` as a calibration of its image, for VyrKymographCalibration: empty
/// when the scale is in pixels.
SVyrCalibration VyrCalibrationOf(const SVyrProfileScale& scale);
