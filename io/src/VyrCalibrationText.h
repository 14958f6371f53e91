// Internal: the calibration in an image file's text metadata, for
// CVyrImageFile::ReadCalibration and its writer. Warnings are one-line
// phrases without the file name, which the caller adds.
#pragma once

#include <vyr/VyrCalibration.h>
#include <vyr/VyrStackAxes.h>

#include <string>
#include <vector>

/// The resolution tags of a TIFF page: pixels per `unit` along x and y.
struct SVyrResolution {
  bool present = false; ///< both XResolution and YResolution are there
  double x = 0;
  double y = 0;
  int unit = 2; ///< ResolutionUnit: 1 none, 2 inch (TIFF's default), 3 centimetre
  /// x and y are the float32 values libtiff gives for the rationals: the
  /// pixel size is then the shortest decimal of up to 6 digits whose
  /// reciprocal rounds to the same float (1 / 1.33333337f reads as 0.75).
  bool single = false;
};

/// What a description turned out to be.
enum EVyrDescriptionKind {
  VYR_DESCRIPTION_OTHER,       ///< neither OME-XML nor ImageJ's: nothing read
  VYR_DESCRIPTION_CALIBRATION, ///< read; `*calibration` holds what it gave (maybe nothing)
  VYR_DESCRIPTION_BROKEN       ///< meant as OME-XML but not well-formed XML: a warning, nothing read
};

/// The pixel size, slice spacing and frame interval of the first Pixels
/// element of an OME-XML document (PhysicalSizeX/Y/Z with their units, µm
/// by default; TimeIncrement with its unit, s by default).
EVyrDescriptionKind VyrReadOmeXml(const std::string& text, SVyrCalibration* calibration,
                                  std::vector<std::string>* warnings);

/// The calibration of an ImageJ-style description ("ImageJ=..." then
/// key=value lines: unit, yunit, spacing, finterval, tunit), the pixel size
/// from `resolution` as 1 / pixels per unit.
EVyrDescriptionKind VyrReadImageJDescription(const std::string& text, const SVyrResolution& resolution,
                                             SVyrCalibration* calibration, std::vector<std::string>* warnings);

/// The calibration of plain resolution tags in inch or centimetre. None for a
/// ResolutionUnit of none, and none for 72 or 96 pixels per inch in both
/// directions: the defaults image editors and screenshots write, which
/// measure nothing.
void VyrReadResolution(const SVyrResolution& resolution, const char* what, SVyrCalibration* calibration,
                       std::vector<std::string>* warnings);

/// The pixel size 1 / `resolution` in `unit` into `*calibration` (width,
/// height and unit); false, with a warning and `*calibration` untouched,
/// when either is not a plausible positive size.
bool VyrPixelSizeOf(const SVyrResolution& resolution, const std::string& unit, const std::string& what,
                    SVyrCalibration* calibration, std::vector<std::string>* warnings);

/// True for 72 or 96 dots per inch along both x and y (`x`, `y` in dpi):
/// the defaults of image editors and screenshots, never a measurement.
bool VyrIsDefaultDpi(double x, double y) noexcept;

/// The ImageJ-style description that gives `calibration` (pixel size, y_unit
/// or slice spacing, frame interval), ASCII only. It names no page count:
/// ImageJ then reads every directory as a page.
std::string VyrImageJDescriptionOf(const SVyrCalibration& calibration);

/// The hyperstack axes of an ImageJ description (channels=, slices=,
/// frames=, checked against images=): true with `*axes` filled when it
/// names one of them, false (and `*axes` untouched) when it names none or
/// is not ImageJ's. A bad count is a warning and no axes.
bool VyrReadImageJAxes(const std::string& text, SVyrStackAxes* axes, std::vector<std::string>* warnings);

/// The axes of the first Pixels element of an OME-XML document: SizeC (over
/// the first Channel's SamplesPerPixel, the samples a page holds), SizeZ,
/// SizeT (each 1 when absent) and DimensionOrder. False, `*axes` untouched,
/// for anything else; a bad size or order is a warning and no axes.
bool VyrReadOmeAxes(const std::string& text, SVyrStackAxes* axes, std::vector<std::string>* warnings);
