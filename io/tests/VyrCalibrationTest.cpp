/*
 * Checks how CVyrImageFile reads pixel calibration from TIFF and PNG files, writes it back into a
 * TIFF, and reads the stack axes a TIFF description declares. The reading tests craft a small file
 * in a temporary directory, read it back and compare the result and the warnings with a table row
 * or fixed values. One rule runs through them: bad metadata still counts as a successful read and
 * costs one warning, while a file that cannot be read is a failure and leaves the caller's output
 * as it was. The mapping from planes to pages is plain arithmetic and is checked without a file.
 */
#include <vyr/VyrImageFile.h>

#include "VyrIoTestSupport.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A one-page 4 x 3 gray TIFF with the given description (none when empty)
// and resolution tags (none when x is 0).
void WriteTaggedTiff(const std::string& path, const std::string& description, float x, float y, std::uint16_t unit) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  // A fatal assertion returns from this helper alone, so after a failed open the calling test
  // still goes on to its read.
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4U);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 3U);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  if (!description.empty()) {
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
  }
  if (x != 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, x);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, y);
    // With unit 0 the resolutions are written but the unit tag is left out, so the reader has to
    // apply the default itself.
    if (unit != 0) {
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, unit);
    }
  }
  // The pixels stay zero because the tests that use this helper look at the metadata only.
  unsigned char row[4] = {};
  for (std::uint32_t r = 0; r < 3; ++r) {
    TIFFWriteScanline(tif, row, r, 0);
  }
  // Closing writes out the directory that holds the tags, so it has to come before anything reads
  // the path.
  TIFFClose(tif);
}

// Reads with a fresh CVyrImageFile, so no error text carries over from an earlier call. The check
// is EXPECT because a fatal assertion cannot be used in a function that returns a value; after a
// failure the caller compares whatever the calibration holds then.
SVyrCalibration ReadOk(const std::string& path, std::vector<std::string>* warnings) {
  CVyrImageFile file;
  SVyrCalibration calibration;
  EXPECT_TRUE(file.ReadCalibration(path, &calibration, warnings)) << file.GetError();
  return calibration;
}

// Places the attributes on the Pixels element of a small OME document. The XML declaration and the
// comment come before the root, so a reader has to step over both before it meets OME.
std::string Ome(const std::string& pixelAttributes) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- made by a test -->\n"
         "<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\"><Image ID=\"Image:0\">"
         "<Pixels ID=\"Pixels:0\" SizeX=\"4\" SizeY=\"3\" " +
         pixelAttributes + "><TiffData/></Pixels></Image></OME>";
}

// One description and set of resolution tags, with the calibration expected from them. A size,
// interval or spacing of 0 and an empty unit mean that the value is not expected to be known.
struct SCase {
  const char* name;
  std::string description;
  // Pixels per unit, the inverse of the expected size: 100 pixels per centimetre is a width of
  // 0.01 cm.
  float x, y;
  std::uint16_t unit; // ResolutionUnit, 0: not written (TIFF's default, inch)
  double width, height;
  const char* lengthUnit;
  // Empty when y is in the same unit as x. A y size of 500000 nm beside an x size in mm is
  // converted to 0.5 mm and leaves this empty, while a y axis in seconds beside a length in x
  // gives "s".
  const char* yUnit;
  double interval;
  const char* timeUnit;
  double spacing;
  EVyrCalibrationSource source;
  const char* warning; // part of the one warning expected, or nullptr for none
};

TEST(VyrCalibration, ReadsEachSourceAndIgnoresBadMetadataWithOneWarning) {
  const std::string none;
  // Some rows hang on their numbers. In the picometre row 3582 pixels per nm make a pixel of about
  // 0.00028 nm, or 0.28 pm, which is under the 1 pm limit, and the valid x size is dropped with
  // it. At 37.795 pixels per cm the resolution is 37.795 x 2.54, about 96 dpi, a screen default
  // that counts as no calibration. 72 dpi is dropped likewise, but only when both axes have it: 72
  // by 300 is kept.
  const SCase cases[] = {
      // OME-XML: units default to µm and s, y defaults to x, other units kept or converted.
      {"OME sizes and time",
       Ome("PhysicalSizeX=\"0.25\" PhysicalSizeY=\"0.5\" PhysicalSizeZ=\"2\" "
           "TimeIncrement=\"0.75\""),
       1, 1, 1, 0.25, 0.5, "\u00b5m", "", 0.75, "s", 2, VYR_CALIBRATION_OME_XML, nullptr},
      {"OME units, y in nm",
       Ome("PhysicalSizeX=\"0.5\" PhysicalSizeXUnit=\"mm\" PhysicalSizeY=\"500000\" "
           "PhysicalSizeYUnit=\"nm\" TimeIncrement=\"250\" TimeIncrementUnit=\"ms\""),
       0, 0, 0, 0.5, 0.5, "mm", "", 250, "ms", 0, VYR_CALIBRATION_OME_XML, nullptr},
      {"OME square by default, entity unit", Ome("PhysicalSizeX=\"0.125\" PhysicalSizeXUnit=\"&#181;m\""), 0, 0, 0,
       0.125, 0.125, "\u00b5m", "", 0, "", 0, VYR_CALIBRATION_OME_XML, nullptr},
      {"OME over the resolution tags", Ome("PhysicalSizeX=\"2\" PhysicalSizeXUnit=\"um\""), 300, 300, 2, 2, 2,
       "\u00b5m", "", 0, "", 0, VYR_CALIBRATION_OME_XML, nullptr},
      {"OME not XML: the tags decide", "<?xml version=\"1.0\"?><OME><Image><Pixels PhysicalSizeX=\"1\"></OME>", 100,
       200, 3, 0.01, 0.005, "cm", "", 0, "", 0, VYR_CALIBRATION_TIFF_RESOLUTION, "not well-formed XML"},
      {"OME negative size", Ome("PhysicalSizeX=\"-0.5\""), 0, 0, 0, 0, 0, "", "", 0, "", 0, VYR_CALIBRATION_NONE,
       "PhysicalSizeX=\"-0.5\" ignored (not positive)"},
      {"OME NaN time, sizes kept", Ome("PhysicalSizeX=\"1\" TimeIncrement=\"NaN\""), 0, 0, 0, 1, 1, "\u00b5m", "", 0,
       "", 0, VYR_CALIBRATION_OME_XML, "TimeIncrement=\"NaN\" ignored (not a finite number)"},
      {"OME unknown unit", Ome("PhysicalSizeX=\"1\" PhysicalSizeXUnit=\"parsec\""), 0, 0, 0, 0, 0, "", "", 0, "", 0,
       VYR_CALIBRATION_NONE, "PhysicalSizeXUnit=\"parsec\" is not a unit"},
      {"OME absurd size", Ome("PhysicalSizeX=\"1e30\""), 0, 0, 0, 0, 0, "", "", 0, "", 0, VYR_CALIBRATION_NONE,
       "ignored (outside 1 pm to 10 km)"},
      // ImageJ: the unit (escaped as ImageJ writes it) with the resolution tags, whatever their unit.
      {"ImageJ stack", "ImageJ=1.53t\nimages=5\nframes=5\nunit=\\u00B5m\nfinterval=0.75\nspacing=2.0\n", 4, 2, 1, 0.25,
       0.5, "\u00b5m", "", 0.75, "s", 2, VYR_CALIBRATION_IMAGEJ, nullptr},
      {"ImageJ time and y units", "ImageJ=1.53t\nunit=micron\nyunit=sec\nfinterval=20\ntunit=ms\n", 8, 2, 1, 0.125, 0.5,
       "\u00b5m", "s", 20, "ms", 0, VYR_CALIBRATION_IMAGEJ, nullptr},
      {"ImageJ y in nm below a picometre", "ImageJ=1.53t\nunit=\\u00B5m\nyunit=nm\n", 4, 3582, 1, 0, 0, "", "", 0, "",
       0, VYR_CALIBRATION_NONE, "YResolution=\"3582\" ignored (outside 1 pm to 10 km)"},
      {"ImageJ sizes through float rationals", "ImageJ=1.53t\nunit=um\n", 1 / 0.3f, 1 / 0.75f, 1, 0.3, 0.75, "\u00b5m",
       "", 0, "", 0, VYR_CALIBRATION_IMAGEJ, nullptr},
      {"ImageJ unknown unit", "ImageJ=1.53t\nunit=furlong\n", 4, 4, 1, 0, 0, "", "", 0, "", 0, VYR_CALIBRATION_NONE,
       "unit=\"furlong\" is not a unit"},
      {"ImageJ zero frame interval", "ImageJ=1.53t\nunit=nm\nfinterval=0\n", 0.5, 0.5, 1, 2, 2, "nm", "", 0, "", 0,
       VYR_CALIBRATION_IMAGEJ, "finterval=\"0\" ignored (not positive)"},
      {"ImageJ pixels: the tags decide", "ImageJ=1.53t\nimages=3\n", 10, 10, 3, 0.1, 0.1, "cm", "", 0, "", 0,
       VYR_CALIBRATION_TIFF_RESOLUTION, nullptr},
      // Plain resolution tags.
      {"inch", none, 300, 150, 2, 1.0 / 300, 1.0 / 150, "in", "", 0, "", 0, VYR_CALIBRATION_TIFF_RESOLUTION, nullptr},
      {"inch by default", none, 400, 400, 0, 0.0025, 0.0025, "in", "", 0, "", 0, VYR_CALIBRATION_TIFF_RESOLUTION,
       nullptr},
      {"centimetre", "{\"shape\": [3, 4]}", 1000, 2000, 3, 0.001, 0.0005, "cm", "", 0, "", 0,
       VYR_CALIBRATION_TIFF_RESOLUTION, nullptr},
      {"unit none", none, 4, 4, 1, 0, 0, "", "", 0, "", 0, VYR_CALIBRATION_NONE, nullptr},
      {"72 dpi", none, 72, 72, 2, 0, 0, "", "", 0, "", 0, VYR_CALIBRATION_NONE, nullptr},
      {"96 dpi in cm", none, 37.795f, 37.795f, 3, 0, 0, "", "", 0, "", 0, VYR_CALIBRATION_NONE, nullptr},
      {"72 by 300 dpi is a measurement", none, 72, 300, 2, 1.0 / 72, 1.0 / 300, "in", "", 0, "", 0,
       VYR_CALIBRATION_TIFF_RESOLUTION, nullptr},
      {"no tags", none, 0, 0, 0, 0, 0, "", "", 0, "", 0, VYR_CALIBRATION_NONE, nullptr},
  };
  CVyrTempDir dir;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, since opening with "w" truncates it.
    const std::string path = dir.File("c.tif");
    WriteTaggedTiff(path, c.description, c.x, c.y, c.unit);
    std::vector<std::string> warnings;
    const SVyrCalibration got = ReadOk(path, &warnings);
    EXPECT_EQ(got.source, c.source);
    // Sizes are compared exactly, not within a tolerance. A width of 0.3 is stored as the float 1
    // / 0.3f, so the reader has to come back to the double nearest 0.3 and not to a neighbour of
    // it.
    EXPECT_EQ(got.pixel_width, c.width);
    EXPECT_EQ(got.pixel_height, c.height);
    EXPECT_EQ(got.unit, c.lengthUnit);
    EXPECT_EQ(got.y_unit, c.yUnit);
    EXPECT_EQ(got.frame_interval, c.interval);
    EXPECT_EQ(got.time_unit, c.timeUnit);
    EXPECT_EQ(got.slice_spacing, c.spacing);
    if (c.warning == nullptr) {
      // The streamed message is evaluated only when the check fails, so front() is not called on
      // an empty list.
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      // Fatal, because the lines after it index the first warning; a wrong count ends the test and
      // the remaining cases do not run.
      ASSERT_EQ(warnings.size(), 1U);
      // Searching backwards from position 0 can match only at the start, so this checks that the
      // warning begins with the path.
      EXPECT_EQ(warnings[0].rfind(path + ": ", 0), 0U) << warnings[0];
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
      EXPECT_EQ(warnings[0].find('\n'), std::string::npos);
    }
  }
}

TEST(VyrCalibration, RefusesBrokenXmlOfEveryKindWithoutCrashing) {
  // Each text breaks off or goes wrong in its own way: unclosed or mismatched elements, an
  // unquoted or repeated attribute, bad references, content after the root, an unclosed comment or
  // CDATA section, and very long runs. A document type declaration is expected to be refused with
  // the same warning. Some texts hold a valid PhysicalSizeX before the error, and that value must
  // not survive either.
  const std::string broken[] = {
      "<OME>",
      "<OME><Pixels PhysicalSizeX=\"1\"/>",
      "<OME><Pixels PhysicalSizeX=1/></OME>",
      "<OME><Pixels PhysicalSizeX=\"1\" PhysicalSizeX=\"2\"/></OME>",
      "<OME><Pixels PhysicalSizeX=\"1&bogus;\"/></OME>",
      "<OME><Pixels PhysicalSizeX=\"&#0;\"/></OME>",
      "<OME><Pixels PhysicalSizeXUnit=\"&#18\n" + std::string(500, 'x') + ";\"/></OME>",
      "<OME></Image></OME>",
      "<OME/>trailing",
      "<OME><!-- unclosed </OME>",
      "<OME><![CDATA[ x </OME>",
      "<!DOCTYPE OME [<!ENTITY e \"1\">]><OME/>",
      "<OME>" + std::string(100000, '<'),
      std::string(200000, ' ') + "<OME" + std::string(50000, 'a'),
  };
  CVyrTempDir dir;
  for (const std::string& text : broken) {
    // Only the first 60 characters go into the trace, as some of the texts run to 100000
    // characters and more.
    SCOPED_TRACE(text.substr(0, 60));
    WriteTaggedTiff(dir.File("b.tif"), text, 0, 0, 0);
    std::vector<std::string> warnings;
    // No resolution tags are written here, so there is nothing to fall back on and the calibration
    // has to be empty.
    EXPECT_TRUE(ReadOk(dir.File("b.tif"), &warnings).IsEmpty());
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("not well-formed XML"), std::string::npos) << warnings[0];
    // One short line, whatever the text quoted.
    EXPECT_EQ(warnings[0].find('\n'), std::string::npos);
    // The 200 characters leave room for the file name and the message but not for the 500-letter
    // character reference in the list, so a warning that quoted it in full would fail here.
    EXPECT_LT(warnings[0].size(), dir.GetPath().size() + 200);
  }
  // Deep nesting is a list, not recursion: well-formed, read to the end.
  std::string deep = "<OME>";
  for (int i = 0; i < 200000; ++i) {
    deep += "<a>";
  }
  // The size sits inside all 200000 elements. Getting 3 back shows that the reader went through
  // every opening tag, and the absence of a warning that it matched the closing tags as well.
  deep += "<Pixels PhysicalSizeX=\"3\"/>";
  for (int i = 0; i < 200000; ++i) {
    deep += "</a>";
  }
  WriteTaggedTiff(dir.File("deep.tif"), deep + "</OME>", 0, 0, 0);
  std::vector<std::string> warnings;
  EXPECT_EQ(ReadOk(dir.File("deep.tif"), &warnings).pixel_width, 3);
  EXPECT_TRUE(warnings.empty());
}

TEST(VyrCalibration, ReadsThePngPhysChunkInMetres) {
  // The length is given because a string built from the bare literal would end at its first zero
  // byte.
  const std::string row("\0\0", 2);
  // Builds a pHYs chunk: pixels per unit for x, then y, each as four bytes with the highest first,
  // then one unit byte, 1 for the metre and 0 for unknown. The shifts 24, 16, 8 and 0 turn 2835
  // into 00 00 0b 13.
  const auto phys = [](std::uint32_t x, std::uint32_t y, char unit) {
    std::string data;
    for (const std::uint32_t v : {x, y}) {
      for (int shift = 24; shift >= 0; shift -= 8) {
        data += static_cast<char>((v >> shift) & 0xff);
      }
    }
    return VyrPngChunk("pHYs", data + unit);
  };
  // A width of 0 means that the file reads as uncalibrated; the expected unit and source are
  // derived from it in the loop.
  struct SPng {
    std::string chunks;
    double width, height;
  };
  // 4000000 pixels per metre make a pixel of 1 / 4000000 m, or 0.25 µm. The two screen resolutions
  // are rounded to whole pixels per metre, 2835 x 0.0254 being about 72.01 and 3780 x 0.0254 about
  // 96.01, so they have to be recognised with some tolerance.
  const SPng pngs[] = {
      {phys(4000000, 2000000, 1), 0.25, 0.5}, // 0.25 x 0.5 µm
      {phys(2835, 2835, 1), 0, 0},            // 72 dpi
      {phys(3780, 3780, 1), 0, 0},            // 96 dpi
      {phys(4000000, 4000000, 0), 0, 0},      // aspect ratio only
      {"", 0, 0},
  };
  CVyrTempDir dir;
  for (const SPng& png : pngs) {
    VyrWriteBytes(dir.File("p.png"), VyrCraftPng(1, 1, 8, 0, row, png.chunks));
    std::vector<std::string> warnings;
    const SVyrCalibration got = ReadOk(dir.File("p.png"), &warnings);
    EXPECT_EQ(got.pixel_width, png.width);
    EXPECT_EQ(got.pixel_height, png.height);
    EXPECT_EQ(got.unit, png.width > 0 ? "\u00b5m" : "");
    EXPECT_EQ(got.source, png.width > 0 ? VYR_CALIBRATION_PNG_PHYS : VYR_CALIBRATION_NONE);
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(VyrCalibration, FailsOnlyWhereTheFileCannotBeRead) {
  CVyrTempDir dir;
  CVyrImageFile file;
  SVyrCalibration calibration;
  // A marker value: it has to outlast the three failed reads below.
  calibration.pixel_width = 7;
  EXPECT_FALSE(file.ReadCalibration(dir.File("missing.tif"), &calibration, nullptr));
  EXPECT_EQ(file.GetError().rfind(dir.File("missing.tif") + ": cannot open", 0), 0U) << file.GetError();
  // A little-endian TIFF header whose first directory offset is 65535, far beyond the end of this
  // 8-byte file. The signature is right, so the read fails on the directory and not on the format.
  VyrWriteBytes(dir.File("cut.tif"), std::string("II*\0\xff\xff\0\0", 8));
  EXPECT_FALSE(file.ReadCalibration(dir.File("cut.tif"), &calibration, nullptr));
  // Twenty bytes hold the PNG signature, the length and type of the header chunk and the width, so
  // the file ends in the middle of its header.
  VyrWriteBytes(dir.File("cut.png"), VyrCraftPng(1, 1, 8, 0, std::string("\0\0", 2)).substr(0, 20));
  EXPECT_FALSE(file.ReadCalibration(dir.File("cut.png"), &calibration, nullptr));
  EXPECT_EQ(calibration.pixel_width, 7); // untouched
  // A format without calibration, or no image at all, reads as pixels.
  VyrWriteBytes(dir.File("text.txt"), "not an image");
  // Unlike the failures above, this read succeeds, so it has to replace the marker value with an
  // empty calibration.
  EXPECT_TRUE(file.ReadCalibration(dir.File("text.txt"), &calibration, nullptr));
  EXPECT_TRUE(calibration.IsEmpty());
}

TEST(VyrCalibration, WritesAReadableCalibrationIntoTheFirstPageOnly) {
  CVyrTempDir dir;
  const std::vector<CVyrImage> pages = {VyrMakePattern(5, 3, VYR_PIXEL_F32, 1, 0),
                                        VyrMakePattern(5, 3, VYR_PIXEL_F32, 1, 1),
                                        VyrMakePattern(5, 3, VYR_PIXEL_F32, 1, 2)};
  CVyrImageFile file;
  ASSERT_TRUE(file.Write(dir.File("k.tif"), pages)) << file.GetError();
  // Kept to compare byte for byte: a calibration that has a frame interval but no pixel size has
  // to report success and leave the file as it is.
  const std::string plain = VyrReadBytes(dir.File("k.tif"));
  // Without a pixel size nothing changes.
  SVyrCalibration timeOnly;
  timeOnly.frame_interval = 2;
  timeOnly.time_unit = "s";
  ASSERT_TRUE(file.WriteCalibration(dir.File("k.tif"), timeOnly)) << file.GetError();
  EXPECT_EQ(VyrReadBytes(dir.File("k.tif")), plain);

  struct SWrite {
    double width, height;
    const char* unit;
    const char* yUnit;
    double spacing;
  };
  // Every size is a power of two, so its inverse, the pixels per unit, is exact as well (0.125
  // becomes 8, 4 becomes 0.25) and the exact comparisons below can hold. The y units cover times,
  // a frame count and the empty string for the same unit as x.
  for (const SWrite& w : {SWrite{0.25, 0.5, "\u00b5m", "s", 0}, SWrite{0.125, 2, "mm", "min", 0},
                          SWrite{4, 0.5, "nm", "", 0.5}, SWrite{0.5, 1, "in", "frame", 0}}) {
    SCOPED_TRACE(w.unit);
    // The pages are written anew in each round, so no calibration from the round before is left in
    // the file.
    ASSERT_TRUE(file.Write(dir.File("k.tif"), pages)) << file.GetError();
    SVyrCalibration calibration;
    calibration.pixel_width = w.width;
    calibration.pixel_height = w.height;
    calibration.unit = w.unit;
    calibration.y_unit = w.yUnit;
    calibration.slice_spacing = w.spacing;
    ASSERT_TRUE(file.WriteCalibration(dir.File("k.tif"), calibration)) << file.GetError();
    std::vector<std::string> warnings;
    const SVyrCalibration back = ReadOk(dir.File("k.tif"), &warnings);
    EXPECT_TRUE(warnings.empty());
    // The source shows that the unit came back through an ImageJ description; resolution tags
    // alone could not carry units such as nm or a separate y unit.
    EXPECT_EQ(back.source, VYR_CALIBRATION_IMAGEJ);
    EXPECT_EQ(back.pixel_width, w.width);
    EXPECT_EQ(back.pixel_height, w.height);
    EXPECT_EQ(back.unit, w.unit);
    EXPECT_EQ(back.y_unit, w.yUnit);
    EXPECT_EQ(back.slice_spacing, w.spacing);
    // Every page still there, in its order, with its pixels.
    const std::vector<CVyrImage> read = VyrReadPages(dir.File("k.tif"), VYR_FORMAT_TIFF);
    // Fatal, because the loop indexes both lists up to the number of pages written.
    ASSERT_EQ(read.size(), pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      EXPECT_TRUE(VyrSameImage(pages[i], read[i])) << "page " << i;
    }
  }
}

} // namespace

namespace {

// One description with the axes expected from it. When channels is 0 the test checks only that
// there are no axes and leaves the counts and the order alone.
struct SAxesCase {
  const char* name;
  std::string description;
  int channels, slices, frames; // 0 0 0: no axes
  const char* order;
  const char* warning; // part of the one warning expected, or nullptr for none
};

// Adds a Channel element, which says how many samples one page holds, and a second image with nine
// channels of its own. The expected counts come from the first image, so a reader that mixed in
// the second one would get them wrong.
std::string OmeWithChannel(const std::string& pixelAttributes, const std::string& channel) {
  return "<OME xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\"><Image ID=\"Image:0\">"
         "<Pixels ID=\"Pixels:0\" SizeX=\"4\" SizeY=\"3\" " +
         pixelAttributes + "><Channel ID=\"Channel:0:0\" " + channel +
         "/><TiffData/></Pixels></Image><Image ID=\"Image:1\"><Pixels SizeC=\"9\" DimensionOrder=\"XYCZT\">"
         "<Channel SamplesPerPixel=\"9\"/></Pixels></Image></OME>";
}

TEST(VyrStackAxes, ReadsImageJAndOmeAxesAndIgnoresBadOnesWithOneWarning) {
  // A count that is not given is 1, so slices=5 alone means 1 x 5 x 1. The product has to match
  // images where that is given: 2 x 1 x 3 is 6, not 7, and the axes are dropped. For OME, SizeC
  // counts samples, so 6 with 3 samples per pixel gives 2 channels, while 4 does not divide by 3
  // and is refused. 100000 x 100000 planes would not fit in 32 bits.
  const SAxesCase cases[] = {
      {"ImageJ hyperstack", "ImageJ=1.11a\nimages=24\nchannels=2\nslices=3\nframes=4\nhyperstack=true\n", 2, 3, 4,
       "CZT", nullptr},
      {"ImageJ z-stack", "ImageJ=1.54f\nimages=5\nslices=5\nunit=micron\n", 1, 5, 1, "CZT", nullptr},
      {"ImageJ without axes", "ImageJ=1.54f\nimages=5\n", 0, 0, 0, "", nullptr},
      {"ImageJ images contradicts", "ImageJ=1.54f\nimages=7\nchannels=2\nframes=3\n", 0, 0, 0, "",
       "images=7 but channels x slices x frames = 6"},
      {"ImageJ bad count", "ImageJ=1.54f\nslices=-2\n", 0, 0, 0, "", "slices=\"-2\" ignored (not a count of planes)"},
      {"ImageJ too many", "ImageJ=1.54f\nchannels=100000\nslices=100000\n", 0, 0, 0, "", "too many pages"},
      {"OME CZT", Ome("DimensionOrder=\"XYCZT\" SizeC=\"2\" SizeZ=\"3\" SizeT=\"4\""), 2, 3, 4, "CZT", nullptr},
      {"OME ZTC", Ome("DimensionOrder=\"XYZTC\" SizeC=\"2\" SizeZ=\"3\" SizeT=\"4\""), 2, 3, 4, "ZTC", nullptr},
      {"OME RGB pages", OmeWithChannel("DimensionOrder=\"XYCZT\" SizeC=\"6\" SizeT=\"2\"", "SamplesPerPixel=\"3\""), 2,
       1, 2, "CZT", nullptr},
      {"OME samples not dividing", OmeWithChannel("DimensionOrder=\"XYCZT\" SizeC=\"4\"", "SamplesPerPixel=\"3\""), 0,
       0, 0, "", "SizeC=4 is no multiple of SamplesPerPixel=3"},
      {"OME bad order", Ome("DimensionOrder=\"XYQZT\" SizeZ=\"3\""), 0, 0, 0, "", "DimensionOrder=\"XYQZT\""},
      {"OME bad size", Ome("DimensionOrder=\"XYCZT\" SizeZ=\"0\""), 0, 0, 0, "", "SizeZ=\"0\" ignored"},
      {"not OME", "<svg><Pixels SizeZ=\"3\"/></svg>", 0, 0, 0, "", nullptr},
      {"plain text", "a plain description", 0, 0, 0, "", nullptr},
      {"none", "", 0, 0, 0, "", nullptr},
  };
  const CVyrTempDir dir;
  for (const SAxesCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("axes.tif");
    // The file has one page whatever the description declares, so ReadAxes is expected to report
    // the declared axes without holding them against the pages present.
    WriteTaggedTiff(path, c.description, 0, 0, 0);
    CVyrImageFile file;
    SVyrStackAxes axes;
    std::vector<std::string> warnings;
    // Bad axes are no failure: the call has to succeed for each row, and the warning alone tells
    // that something was ignored.
    ASSERT_TRUE(file.ReadAxes(path, &axes, &warnings)) << file.GetError();
    EXPECT_EQ(axes.HasAxes(), c.channels != 0);
    if (c.channels != 0) {
      EXPECT_EQ(axes.channels, c.channels);
      EXPECT_EQ(axes.slices, c.slices);
      EXPECT_EQ(axes.frames, c.frames);
      EXPECT_EQ(axes.order, c.order);
    }
    if (c.warning == nullptr) {
      EXPECT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0].rfind(path + ": ", 0), 0u) << warnings[0];
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
  }
}

// The first letter of the order varies fastest, and each later axis steps by the product of the
// sizes before it. For CZT with sizes 2, 3 and 4 the steps are 1, 2 and 6.
TEST(VyrStackAxes, MapsPlanesToPagesInTheFilesOrder) {
  SVyrStackAxes axes;
  axes.channels = 2;
  axes.slices = 3;
  axes.frames = 4;
  const struct {
    const char* order;
    int c, z, t, page;
  } cases[] = {{"CZT", 1, 2, 3, 1 + 2 * 2 + 6 * 3},
               {"ZTC", 1, 2, 3, 2 + 3 * 3 + 12 * 1},
               {"TCZ", 1, 2, 3, 3 + 4 * 1 + 8 * 2},
               {"CZT", 0, 0, 0, 0}};
  for (const auto& c : cases) {
    axes.order = c.order;
    EXPECT_EQ(axes.PageOf(c.c, c.z, c.t), c.page) << c.order;
  }
  axes.order = "ZTC";
  EXPECT_EQ(axes.StrideOf('Z'), 1);
  EXPECT_EQ(axes.StrideOf('T'), 3);
  // C comes last in ZTC, so it steps over 3 slices x 4 frames = 12 pages.
  EXPECT_EQ(axes.StrideOf('C'), 12);
}

TEST(VyrStackAxes, OtherFormatsHaveNoneAndAMissingFileFails) {
  const CVyrTempDir dir;
  CVyrImageFile file;
  ASSERT_TRUE(file.Write(dir.File("a.png"), {VyrMakePattern(4, 3, VYR_PIXEL_U8, 1)}));
  SVyrStackAxes axes;
  // Setting the source is enough for HasAxes() to be true, so the successful read that follows has
  // to clear it. It is set again before the failing read, which has to leave it alone.
  axes.source = VYR_AXES_IMAGEJ;
  ASSERT_TRUE(file.ReadAxes(dir.File("a.png"), &axes, nullptr));
  EXPECT_FALSE(axes.HasAxes());
  axes.source = VYR_AXES_IMAGEJ;
  EXPECT_FALSE(file.ReadAxes(dir.File("missing.tif"), &axes, nullptr));
  EXPECT_TRUE(axes.HasAxes()); // untouched
  EXPECT_EQ(file.GetError().rfind(dir.File("missing.tif") + ": cannot open", 0), 0u) << file.GetError();
}

} // namespace
