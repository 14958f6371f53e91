// The .roi file: a 64-byte big-endian header, the coordinates, a second
// 64-byte header and the name in UTF-16. Field places below were measured on
// files ImageJ 1.53t writes (tests/fixtures/imagej).
#include "VyrRoiCodec.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vyr_roi {
namespace {

// The header.
constexpr std::size_t kHeaderSize = 64;
// Byte offsets from the start of the file. The type is a single byte; the other fields are read as
// 16 or 32 bits, as the U16, S16, S32 and F32 calls in DecodeImageJRoi show.
constexpr std::size_t kVersion = 4;
constexpr std::size_t kType = 6;
constexpr std::size_t kTop = 8;
constexpr std::size_t kLeft = 10;
constexpr std::size_t kBottom = 12;
constexpr std::size_t kRight = 14;
constexpr std::size_t kCount = 16;
// Four 32-bit floats, at 18, 22, 26 and 30, which end right where the stroke width begins.
constexpr std::size_t kX1 = 18; // line end points, or a sub-pixel box's x, y, width, height
constexpr std::size_t kStrokeWidth = 34;
constexpr std::size_t kShapeSize = 36;
constexpr std::size_t kSubtype = 48;
constexpr std::size_t kOptions = 50;
constexpr std::size_t kArcSize = 54;
constexpr std::size_t kPosition = 56;
constexpr std::size_t kHeader2Offset = 60;
// The second header, from its own start.
constexpr std::size_t kHeader2Size = 64;
// These offsets are added to the second header's start, not to the file's. The name offset stored
// there, however, counts from the start of the file.
constexpr std::size_t kChannel = 4;
constexpr std::size_t kSlice = 8;
constexpr std::size_t kFrame = 12;
constexpr std::size_t kNameOffset = 16;
constexpr std::size_t kNameLength = 20;
constexpr std::size_t kFloatStrokeWidth = 36;

// The version written, and the first that has the second header.
constexpr int kWrittenVersion = 228;
// In files of a lower version the second header's offset is not looked at, so they give no name,
// hyperstack position or float stroke width.
constexpr int kHeader2Version = 218;

// Type codes.
enum : int {
  kPolygon = 0,
  kRect = 1,
  kOval = 2,
  kLine = 3,
  kFreeLine = 4,
  kPolyLine = 5,
  kNoRoi = 6,
  kFreehand = 7,
  kTraced = 8,
  kAngle = 9,
  kPoint = 10,
};
// Subtypes and options.
constexpr int kSubtypeText = 1;
// The meaning of a subtype depends on the type: text and image are tested on a kRect, ellipse and
// rotated rectangle on a kFreehand.
constexpr int kSubtypeEllipse = 3;
constexpr int kSubtypeImage = 4;
constexpr int kSubtypeRotatedRect = 5;
// Options are bits of one field, tested with a mask and joined with |, so 129 is a sub-pixel path
// with a spline fit.
constexpr int kOptionSplineFit = 1;
constexpr int kOptionSubPixel = 128;

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
// Same two bytes read as signed: ff fe is 65534 in U16 and -2 here. Bounds can be negative, the
// vertex count cannot.
std::int16_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }
std::int32_t S32(const std::uint8_t* p) {
  // The bytes are widened to unsigned before shifting, as a byte promoted to int and shifted by 24
  // could reach the sign bit.
  const std::uint32_t v = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  return static_cast<std::int32_t>(v);
}
// The bits are copied with memcpy, since reading an integer through a float pointer would break
// the aliasing rules. NaN and infinity come through, so callers must test for them.
float F32(const std::uint8_t* p) {
  const std::uint32_t v = static_cast<std::uint32_t>(S32(p));
  float f = 0.0f;
  std::memcpy(&f, &v, sizeof(f));
  return f;
}

// Keeps the low 16 bits, so -2 is stored as ff fe. A larger value would wrap silently; callers
// check ranges first.
void Put16(std::uint8_t* p, int v) {
  const auto u = static_cast<std::uint16_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 8);
  p[1] = static_cast<std::uint8_t>(u);
}
// The 64-bit parameter takes both signed positions and the unsigned bits PutF32 passes, without a
// change of value on the way in.
void Put32(std::uint8_t* p, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u >> 24);
  p[1] = static_cast<std::uint8_t>(u >> 16);
  p[2] = static_cast<std::uint8_t>(u >> 8);
  p[3] = static_cast<std::uint8_t>(u);
}
void PutF32(std::uint8_t* p, double v) {
  // Rounds to the nearest float: 0.1 is stored as about 0.100000001.
  const auto f = static_cast<float>(v);
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof(u));
  Put32(p, u);
}

// Expects a code point up to 0x10ffff that is no surrogate; both are the caller's duty. U+00B5
// takes the second branch and gives c2 b5.
void AppendUtf8(std::string* out, std::uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xc0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xe0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
  } else {
    out->push_back(static_cast<char>(0xf0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3f)));
  }
}

/// UTF-16 big-endian to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string FromUtf16(const std::uint8_t* p, std::size_t units) {
  std::string out;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t c = U16(p + 2 * i);
    // A high surrogate joins with the next unit if that is a low one: d83d de00 gives 0x10000 +
    // 0xf400 + 0x200 = U+1F600. Otherwise the next unit is not consumed and is decoded by itself.
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < units) {
      const std::uint32_t low = U16(p + 2 * (i + 1));
      if (low >= 0xdc00 && low < 0xe000) {
        c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
        ++i;
      }
    }
    // A surrogate value left here had no partner; encoding it directly would give invalid UTF-8.
    AppendUtf8(&out, c >= 0xd800 && c < 0xe000 ? 0xfffd : c);
  }
  return out;
}

/// UTF-8 to UTF-16 code units; a malformed sequence becomes U+FFFD.
std::vector<std::uint16_t> ToUtf16(const std::string& text) {
  std::vector<std::uint16_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    std::uint32_t c = s[i];
    // Number of continuation bytes expected, or -1 once the sequence is found malformed.
    int extra = 0;
    // The lead ranges leave out c0, c1 and f5 to ff, which cannot start a valid sequence. They
    // fall to the last branch along with stray continuation bytes.
    if (c >= 0xf0 && c < 0xf5) {
      extra = 3;
      c &= 0x07;
    } else if (c >= 0xe0 && c < 0xf0) {
      extra = 2;
      c &= 0x0f;
    } else if (c >= 0xc2 && c < 0xe0) {
      extra = 1;
      c &= 0x1f;
    } else if (c >= 0x80) {
      extra = -1;
    }
    // A broken sequence advances by one byte, so the scan finds the next character again and the
    // loop always moves on. A text ending in e2 82 gives two U+FFFD, one for each byte.
    std::size_t used = 1;
    if (extra > 0) {
      // The last continuation byte would be at i + extra, so this must be tested before any of
      // them is read.
      if (i + static_cast<std::size_t>(extra) >= n) {
        extra = -1;
      } else {
        for (std::size_t k = 1; k <= static_cast<std::size_t>(extra); ++k) {
          if ((s[i + k] & 0xc0) != 0x80) {
            extra = -1;
            break;
          }
          c = (c << 6) | (s[i + k] & 0x3f);
        }
        if (extra > 0) {
          used = 1 + static_cast<std::size_t>(extra);
          const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
          // Refuses overlong forms, values past U+10FFFF and encoded surrogates. The bytes are
          // well formed as a group, so used covers them all and ed a0 80 gives a single U+FFFD.
          if (c < least[extra] || c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) {
            extra = -1;
          }
        }
      }
    }
    if (extra < 0) {
      c = 0xfffd;
    }
    if (c >= 0x10000) {
      // The reverse of the join in FromUtf16: U+1F600 less 0x10000 is 0xf600, whose upper bits
      // give d83d and lower ten bits de00.
      out.push_back(static_cast<std::uint16_t>(0xd800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xdc00 + ((c - 0x10000) & 0x3ff)));
    } else {
      out.push_back(static_cast<std::uint16_t>(c));
    }
    i += used;
  }
  return out;
}

// Takes the partly decoded region and hands it back, so a name or position read before the fault
// stays in the result.
SDecoded Malformed(SDecoded d, const std::string& why) {
  d.status = SDecoded::MALFORMED;
  d.why = why;
  return d;
}

// Keeps what was decoded, as Malformed does, and records the kind, so that a refusal can be
// reported by name and kind.
SDecoded Refused(SDecoded d, EVyrRoiKind kind, const std::string& why) {
  d.status = SDecoded::REFUSED;
  d.roi.kind = kind;
  d.why = why;
  return d;
}

bool Finite(double v) { return std::isfinite(v); }

// True for infinity too; EncodeImageJRoi uses it after CheckWritable has ruled that out.
bool IsWhole(double v) { return v == std::floor(v); }

bool FitsShort(double v) { return v >= -32768.0 && v <= 32767.0; }

} // namespace

SDecoded DecodeImageJRoi(const std::uint8_t* data, std::size_t size) {
  SDecoded d;
  d.roi.kind = VYR_ROI_UNKNOWN;
  if (size < 4 || std::memcmp(data, "Iout", 4) != 0) {
    return Malformed(d, "not an ImageJ ROI file (no \"Iout\" signature)");
  }
  // From here on every fixed header field can be read without a further size check.
  if (size < kHeaderSize) {
    return Malformed(d, "truncated: " + std::to_string(size) + " bytes, the header alone has 64");
  }
  const int version = U16(data + kVersion);
  const int type = data[kType];
  const int top = S16(data + kTop);
  const int left = S16(data + kLeft);
  const int bottom = S16(data + kBottom);
  const int right = S16(data + kRight);
  // Read as unsigned, so up to 65535 vertices are possible.
  const std::size_t count = U16(data + kCount);
  const int shapeSize = S32(data + kShapeSize);
  const int subtype = S16(data + kSubtype);
  const int options = S16(data + kOptions);
  const int arcSize = S16(data + kArcSize);
  const int position = S32(data + kPosition);

  // The second header first: it holds the name every refusal is reported by.
  double floatWidth = 0.0;
  if (version >= kHeader2Version) {
    // Held in 64 bits so that the sums below cannot overflow. Zero means there is no second
    // header, and the name stays empty.
    const std::int64_t h2 = S32(data + kHeader2Offset);
    if (h2 != 0) {
      // The offset must lie past the first header and leave room for all 64 bytes: in a 200-byte
      // file, 136 is the last that passes.
      if (h2 < static_cast<std::int64_t>(kHeaderSize) || static_cast<std::uint64_t>(h2) + kHeader2Size > size) {
        return Malformed(d, "the second header's offset " + std::to_string(h2) + " lies outside the " +
                                std::to_string(size) + "-byte file");
      }
      const std::uint8_t* p = data + h2;
      const std::int64_t nameOffset = S32(p + kNameOffset);
      const std::int64_t nameLength = S32(p + kNameLength);
      // Either field being zero means the region has no name. The length counts UTF-16 units,
      // hence the factor of two in the bounds check, which must pass before FromUtf16 reads.
      if (nameOffset != 0 && nameLength != 0) {
        if (nameOffset < 0 || nameLength < 0 ||
            static_cast<std::uint64_t>(nameOffset) + 2 * static_cast<std::uint64_t>(nameLength) > size) {
          return Malformed(d, "the name (" + std::to_string(nameLength) + " characters at " +
                                  std::to_string(nameOffset) + ") lies outside the " + std::to_string(size) +
                                  "-byte file");
        }
        d.roi.name = FromUtf16(data + nameOffset, static_cast<std::size_t>(nameLength));
      }
      const int c = S32(p + kChannel);
      const int z = S32(p + kSlice);
      const int t = S32(p + kFrame);
      // Zero is accepted in each of the three.
      if (c < 0 || z < 0 || t < 0) {
        return Malformed(d, "a negative hyperstack position");
      }
      d.roi.position.channel = c;
      d.roi.position.slice = z;
      d.roi.position.frame = t;
      floatWidth = F32(p + kFloatStrokeWidth);
    }
  }
  if (position < 0) {
    return Malformed(d, "a negative stack position");
  }
  d.roi.position.stack = position;
  const int shortWidth = S16(data + kStrokeWidth);
  // The float width wins when it is not zero, as the 16-bit field cannot hold a fraction: 1.5
  // beside 1 gives 1.5. With no float width a negative short counts as 0, whereas a negative or
  // NaN float is kept here and fails the test below.
  d.roi.strokeWidth = floatWidth != 0.0 ? floatWidth : (shortWidth > 0 ? shortWidth : 0);
  if (!Finite(d.roi.strokeWidth) || d.roi.strokeWidth < 0.0) {
    return Malformed(d, "a stroke width that is negative or not finite");
  }
  d.roi.subPixel = (options & kOptionSubPixel) != 0;

  // Tested ahead of the type, so the type byte of a composite is not consulted.
  if (shapeSize > 0) {
    return Refused(d, VYR_ROI_COMPOSITE, "a composite selection");
  }
  std::vector<SVyrRoiPoint>& pts = d.roi.points;
  switch (type) {
  case kLine:
    d.roi.kind = VYR_ROI_LINE;
    // End points are always read as floats, with or without the sub-pixel option; the integer
    // bounds are not used.
    pts = {{F32(data + kX1), F32(data + kX1 + 4)}, {F32(data + kX1 + 8), F32(data + kX1 + 12)}};
    break;
  case kRect:
  case kOval: {
    if (type == kRect && subtype == kSubtypeText) {
      return Refused(d, VYR_ROI_TEXT, "a text selection");
    }
    if (type == kRect && subtype == kSubtypeImage) {
      return Refused(d, VYR_ROI_IMAGE, "an image overlay");
    }
    if (type == kRect && arcSize > 0) {
      return Refused(d, VYR_ROI_ROUNDED_RECT, "a rectangle with rounded corners");
    }
    // Edges become a position and a size, because that is how the sub-pixel floats hold a box, and
    // both then share the code below.
    double x = left, y = top, w = right - left, h = bottom - top;
    if (d.roi.subPixel) {
      x = F32(data + kX1);
      y = F32(data + kX1 + 4);
      w = F32(data + kX1 + 8);
      h = F32(data + kX1 + 12);
    }
    pts = {{x, y}, {x + w, y + h}};
    // Written as a negated >= so that a NaN size fails as well. A size of zero is accepted.
    if (!(w >= 0.0 && h >= 0.0)) {
      return Malformed(d, "a box of negative size");
    }
    d.roi.kind = type == kRect ? VYR_ROI_RECTANGLE : VYR_ROI_OVAL;
    // Round as the corners hold it (GetCircle's test): a size far below the
    // position's precision is lost in the corner.
    if (type == kOval && pts[1].x - pts[0].x != pts[1].y - pts[0].y) {
      d.roi.kind = VYR_ROI_ELLIPSE;
      return Refused(d, VYR_ROI_ELLIPSE, "an oval that is not round (an ellipse)");
    }
    break;
  }
  case kPolyLine:
  case kFreeLine: {
    d.roi.kind = type == kPolyLine ? VYR_ROI_POLYLINE : VYR_ROI_FREELINE;
    d.roi.splineFit = (options & kOptionSplineFit) != 0;
    // The kind is set just above because this message names it.
    if (count < 2) {
      return Malformed(d, "a " + std::string(VyrRoiKindName(d.roi.kind)) + " of " + std::to_string(count) +
                              " vertices (two at least)");
    }
    // An integer vertex takes two 16-bit values, a sub-pixel one two floats more. Three vertices
    // need 64 + 12 = 76 bytes or 64 + 36 = 100. The test must precede the resize and the loop,
    // which read without checks.
    const std::size_t need = kHeaderSize + count * (d.roi.subPixel ? 12 : 4);
    if (size < need) {
      return Malformed(d, "truncated: " + std::to_string(count) + " vertices need " + std::to_string(need) +
                              " bytes, the file has " + std::to_string(size));
    }
    pts.resize(count);
    const std::uint8_t* xs = data + kHeaderSize;
    const std::uint8_t* ys = xs + 2 * count;
    for (std::size_t i = 0; i < count; ++i) {
      // The file holds four blocks in a row: all integer x, all integer y, all float x, all float
      // y. With three vertices the floats start 12 and 24 bytes after xs. The floats are absolute,
      // while the integers count from the bounds: left 10 and a stored 5 give 15.
      if (d.roi.subPixel) {
        pts[i] = {F32(xs + 4 * count + 4 * i), F32(xs + 8 * count + 4 * i)};
      } else {
        pts[i] = {static_cast<double>(left + S16(xs + 2 * i)), static_cast<double>(top + S16(ys + 2 * i))};
      }
    }
    break;
  }
  case kPolygon: return Refused(d, VYR_ROI_POLYGON, "a polygon selection");
  case kFreehand:
    if (subtype == kSubtypeEllipse) {
      return Refused(d, VYR_ROI_ELLIPSE, "an ellipse selection");
    }
    if (subtype == kSubtypeRotatedRect) {
      return Refused(d, VYR_ROI_ROTATED_RECT, "a rotated rectangle");
    }
    return Refused(d, VYR_ROI_FREEHAND, "a freehand area selection");
  case kTraced: return Refused(d, VYR_ROI_TRACED, "a traced area selection");
  case kAngle: return Refused(d, VYR_ROI_ANGLE, "an angle selection");
  case kPoint: return Refused(d, VYR_ROI_POINT, "a point selection");
  case kNoRoi:
  default: return Refused(d, VYR_ROI_UNKNOWN, "a selection of unknown type " + std::to_string(type));
  }
  // One check for all kinds that got this far, since floats from the file may be NaN or infinite.
  for (const SVyrRoiPoint& p : pts) {
    if (!Finite(p.x) || !Finite(p.y)) {
      return Malformed(d, "a coordinate that is not finite");
    }
  }
  d.status = SDecoded::READ;
  return d;
}

// The rules shared by the .roi and GeoJSON writers; limits that come from the .roi layout are in
// EncodeImageJRoi. Passing means the region has at least two points, so callers may use the first
// two.
bool CheckWritable(const SVyrRoi& roi, std::string* why) {
  const std::size_t n = roi.points.size();
  switch (roi.kind) {
  case VYR_ROI_LINE:
  case VYR_ROI_OVAL:
  case VYR_ROI_RECTANGLE:
    if (n != 2) {
      *why = std::string("a ") + VyrRoiKindName(roi.kind) + " needs two points, not " + std::to_string(n);
      return false;
    }
    break;
  case VYR_ROI_POLYLINE:
  case VYR_ROI_FREELINE:
    if (n < 2) {
      *why = std::string("a ") + VyrRoiKindName(roi.kind) + " needs two vertices at least, not " + std::to_string(n);
      return false;
    }
    break;
  default: *why = std::string("a region of kind ") + VyrRoiKindName(roi.kind) + " cannot be written"; return false;
  }
  for (const SVyrRoiPoint& p : roi.points) {
    if (!Finite(p.x) || !Finite(p.y)) {
      *why = "a coordinate is not finite";
      return false;
    }
  }
  // Boxes are held as top left and bottom right corner, and a swapped pair would give a negative
  // size, which DecodeImageJRoi rejects. Equal corners pass.
  if ((roi.kind == VYR_ROI_OVAL || roi.kind == VYR_ROI_RECTANGLE) &&
      !(roi.points[1].x >= roi.points[0].x && roi.points[1].y >= roi.points[0].y)) {
    *why = "the box's second corner lies before its first";
    return false;
  }
  if (!Finite(roi.strokeWidth) || roi.strokeWidth < 0.0) {
    *why = "the stroke width is negative or not finite";
    return false;
  }
  const SVyrRoiPosition& at = roi.position;
  if (at.stack < 0 || at.channel < 0 || at.slice < 0 || at.frame < 0) {
    *why = "a negative position";
    return false;
  }
  return true;
}

bool EncodeImageJRoi(const SVyrRoi& roi, std::vector<std::uint8_t>* out, std::string* why) {
  if (!CheckWritable(roi, why)) {
    return false;
  }
  const std::vector<SVyrRoiPoint>& pts = roi.points;
  const bool box = roi.kind == VYR_ROI_OVAL || roi.kind == VYR_ROI_RECTANGLE;
  const bool path = roi.kind == VYR_ROI_POLYLINE || roi.kind == VYR_ROI_FREELINE;
  // The count field has 16 bits; 65536 would be stored as 0.
  if (path && pts.size() > 65535) {
    *why = "more than 65535 vertices";
    return false;
  }
  // The whole part also goes into a signed 16-bit field, whose largest value is 32767.
  if (roi.strokeWidth >= 32768.0) {
    *why = "a stroke width of 32768 or more";
    return false;
  }
  // A line always holds float end points; a path or box only when flagged,
  // which a coordinate that is not whole needs.
  bool subPixel = roi.subPixel;
  // Starting from the first point is valid because CheckWritable has made sure there is one.
  double minX = pts[0].x, minY = pts[0].y, maxX = pts[0].x, maxY = pts[0].y;
  for (const SVyrRoiPoint& p : pts) {
    // A single fractional coordinate switches the whole region to floats, as the option covers all
    // its vertices.
    subPixel = subPixel || (roi.kind != VYR_ROI_LINE && (!IsWhole(p.x) || !IsWhole(p.y)));
    minX = std::fmin(minX, p.x);
    minY = std::fmin(minY, p.y);
    maxX = std::fmax(maxX, p.x);
    maxY = std::fmax(maxY, p.y);
  }
  // Integer bounds as ImageJ keeps them: a box's own edges when they are
  // whole, otherwise the pixels the region touches.
  double left = std::floor(minX), top = std::floor(minY);
  // (A line's or path's bounds end one past its last pixel, within 16 bits.)
  double right = box ? std::ceil(maxX) : std::fmin(std::floor(maxX) + 1.0, 32767.0);
  // A box whose edge is at 10 ends at 10, and at 9.4 also at 10. A path whose last vertex is at 10
  // ends at 11, and at 9.4 at 10.
  double bottom = box ? std::ceil(maxY) : std::fmin(std::floor(maxY) + 1.0, 32767.0);
  // The unclamped maxima are tested too: a path reaching 40000 has its right bound cut to 32767,
  // which alone would pass.
  if (!FitsShort(left) || !FitsShort(top) || !FitsShort(right) || !FitsShort(bottom) || !FitsShort(std::floor(maxX)) ||
      !FitsShort(std::floor(maxY))) {
    *why = "a coordinate beyond ImageJ's 16-bit range (-32768 to 32767)";
    return false;
  }
  // Vertices are stored as offsets from left and top and read back as signed 16 bits. A path from
  // -20000 to 20000 fits the bounds, but its offset of 40000 would be read as -25536.
  if (path && (right - left > 32767.0 || bottom - top > 32767.0)) {
    *why = "a path wider or taller than 32767 pixels";
    return false;
  }

  // Zero for lines and boxes, which have no vertex block, so their second header follows at offset
  // 64.
  const std::size_t n = path ? pts.size() : 0;
  const std::size_t coordBytes = n * (subPixel ? 12 : 4);
  const std::vector<std::uint16_t> name = ToUtf16(roi.name);
  // Order in the file: header, vertices, second header, name. Four sub-pixel vertices take 48
  // bytes, which puts the second header at 112 and the name at 176.
  const std::size_t h2 = kHeaderSize + coordBytes;
  const std::size_t nameAt = h2 + kHeader2Size;
  // Zero filling matters: the shape size, subtype and arc size are not written below, and
  // DecodeImageJRoi refuses some regions when they are set. *out is replaced at the end, so a
  // failure leaves it untouched.
  std::vector<std::uint8_t> b(nameAt + 2 * name.size(), 0);
  std::memcpy(b.data(), "Iout", 4);
  Put16(&b[kVersion], kWrittenVersion);
  const int type = roi.kind == VYR_ROI_LINE       ? kLine
                   : roi.kind == VYR_ROI_POLYLINE ? kPolyLine
                   : roi.kind == VYR_ROI_FREELINE ? kFreeLine
                   : roi.kind == VYR_ROI_OVAL     ? kOval
                                                  : kRect;
  b[kType] = static_cast<std::uint8_t>(type);
  Put16(&b[kTop], static_cast<int>(top));
  Put16(&b[kLeft], static_cast<int>(left));
  Put16(&b[kBottom], static_cast<int>(bottom));
  Put16(&b[kRight], static_cast<int>(right));
  Put16(&b[kCount], static_cast<int>(n));
  if (roi.kind == VYR_ROI_LINE) {
    PutF32(&b[kX1], pts[0].x);
    PutF32(&b[kX1 + 4], pts[0].y);
    PutF32(&b[kX1 + 8], pts[1].x);
    PutF32(&b[kX1 + 12], pts[1].y);
  } else if (box && subPixel) {
    PutF32(&b[kX1], pts[0].x);
    PutF32(&b[kX1 + 4], pts[0].y);
    // The third and fourth floats are width and height, not the second corner as they are for a
    // line.
    PutF32(&b[kX1 + 8], pts[1].x - pts[0].x);
    PutF32(&b[kX1 + 12], pts[1].y - pts[0].y);
  }
  // The fraction is cut off, so 2.7 is stored as 2 and 0.5 as 0. The float in the second header
  // carries the full width and is preferred on reading.
  Put16(&b[kStrokeWidth], static_cast<int>(roi.strokeWidth));
  int options = subPixel ? kOptionSubPixel : 0;
  // The spline flag is dropped for kinds that are not paths.
  if (path && roi.splineFit) {
    options |= kOptionSplineFit;
  }
  Put16(&b[kOptions], options);
  Put32(&b[kPosition], roi.position.stack);
  Put32(&b[kHeader2Offset], static_cast<std::int64_t>(h2));
  for (std::size_t i = 0; i < n; ++i) {
    // The integer coordinates: exact for an integer path, the pixel a
    // sub-pixel vertex lies in otherwise (ImageJ then reads the floats).
    Put16(&b[kHeaderSize + 2 * i], static_cast<int>(std::floor(pts[i].x) - left));
    // The y block starts after n 16-bit x values. Both offsets are at least 0, as left and top are
    // the floors of the minima.
    Put16(&b[kHeaderSize + 2 * n + 2 * i], static_cast<int>(std::floor(pts[i].y) - top));
    if (subPixel) {
      PutF32(&b[kHeaderSize + 4 * n + 4 * i], pts[i].x);
      PutF32(&b[kHeaderSize + 8 * n + 4 * i], pts[i].y);
    }
  }
  std::uint8_t* p = &b[h2];
  Put32(p + kChannel, roi.position.channel);
  Put32(p + kSlice, roi.position.slice);
  Put32(p + kFrame, roi.position.frame);
  // An empty name gets offset and length 0, which the decoder takes as no name.
  Put32(p + kNameOffset, name.empty() ? 0 : static_cast<std::int64_t>(nameAt));
  // The length is in UTF-16 units, not bytes or characters: U+1F600 counts as 2.
  Put32(p + kNameLength, static_cast<std::int64_t>(name.size()));
  PutF32(p + kFloatStrokeWidth, roi.strokeWidth);
  for (std::size_t i = 0; i < name.size(); ++i) {
    Put16(&b[nameAt + 2 * i], name[i]);
  }
  *out = std::move(b);
  return true;
}

} // namespace vyr_roi
