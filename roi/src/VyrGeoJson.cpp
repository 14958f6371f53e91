// GeoJSON (RFC 7946) regions through nlohmann::json. The parser's callback
// bounds the nesting depth and the count of values while the text is parsed,
// so the tree never grows past the limits.
#include "VyrRoiCodec.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace vyr_roi {
namespace {

using json = nlohmann::json;

/// A parse stopped by the limits.
struct SLimitHit : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The string member `key` of `value`, empty when `value` is no object or
/// the member is missing or not a string.
std::string StringField(const json& value, const char* key) {
  if (!value.is_object()) {
    return {};
  }
  const auto member = value.find(key);
  // The type is tested before get(), which throws on a member of another type, so a numeric "name"
  // gives an empty string just as a missing one does.
  return member != value.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// Turns one parsed tree into regions. Every region, read or refused, passes CountRegion before it
// is stored in m_Set. A false return ends the whole read with a reason in *why; a refused region
// returns true, so that its neighbours are still read.
class CReader {
public:
  // Both arguments are kept as references and must outlive the reader.
  CReader(const std::string& file, const SVyrRoiLimits& limits) : m_File(file), m_Limits(limits) {}

  // Regions gather in m_Set and are moved to *set at the very end, so a read stopped halfway
  // leaves the caller's set as it was. m_Set is given away and m_Points is not reset, so a reader
  // serves one call.
  bool ReadTop(const json& top, SVyrRoiSet* set, std::string* why) {
    if (top.is_array()) {
      for (const json& item : top) {
        if (!ReadItem(item, why)) {
          return false;
        }
      }
    } else if (StringField(top, "type") == "FeatureCollection") {
      const auto features = top.find("features");
      if (features == top.end() || !features->is_array()) {
        *why = "a FeatureCollection without a \"features\" array";
        return false;
      }
      for (const json& item : *features) {
        if (!ReadItem(item, why)) {
          return false;
        }
      }
    } else if (!ReadItem(top, why)) {
      return false;
    }
    *set = std::move(m_Set);
    return true;
  }

private:
  /// A Feature or a bare geometry; false only when a limit is passed.
  bool ReadItem(const json& item, std::string* why) {
    std::string name;
    const json* geometry = &item;
    // A non-empty type means that item is an object, so the lookups below work on members.
    // Anything that is not a Feature is taken as a bare geometry and has no name.
    if (StringField(item, "type") == "Feature") {
      const auto props = item.find("properties");
      const auto id = item.find("id");
      // An empty or non-string name counts as none and lets the id step in. "properties": null is
      // handled by StringField, which returns an empty string for it.
      const std::string propertyName = props != item.end() ? StringField(*props, "name") : std::string();
      if (!propertyName.empty()) {
        name = propertyName;
      } else if (id != item.end() && id->is_string()) {
        name = id->get<std::string>();
      } else if (id != item.end() && id->is_number()) {
        // A numeric id becomes its JSON text, so an id of 7 names the region "7".
        name = id->dump();
      }
      const auto g = item.find("geometry");
      geometry = g != item.end() ? &*g : nullptr;
    }
    // Catches a Feature without the member, one whose geometry is null, and array items that are
    // no objects at all, such as a number.
    if (geometry == nullptr || !geometry->is_object()) {
      return Refuse(name, VYR_ROI_UNKNOWN, "a feature without a geometry", why);
    }
    const std::string type = StringField(*geometry, "type");
    const auto coords = geometry->find("coordinates");
    const bool hasCoords = coords != geometry->end() && coords->is_array();
    if (type == "LineString" && hasCoords) {
      return AddPath(name, *coords, false, why);
    }
    if (type == "MultiLineString" && hasCoords) {
      if (coords->empty()) {
        return Refuse(name, VYR_ROI_POLYLINE, "a MultiLineString without lines", why);
      }
      // Each part is counted and judged by itself under the shared name: of three parts with one
      // too short, two are read and one is listed as refused.
      for (const json& part : *coords) {
        if (!AddPath(name, part, false, why)) {
          return false;
        }
      }
      return true;
    }
    if (type == "Polygon" && hasCoords) {
      if (coords->empty()) {
        return Refuse(name, VYR_ROI_POLYLINE, "a Polygon without rings", why);
      }
      // Element 0 is the exterior ring; the emptiness test above must come first, because indexing
      // an empty array is undefined.
      return AddPath(name, (*coords)[0], true, why);
    }
    if (type == "Point" || type == "MultiPoint") {
      return Refuse(name, VYR_ROI_MULTIPOINT, "a " + Printable(type) + " geometry", why);
    }
    if (type == "MultiPolygon") {
      return Refuse(name, VYR_ROI_MULTIPOLYGON, "a MultiPolygon geometry", why);
    }
    // Reached by the three readable types when hasCoords is false, so the message blames the
    // coordinates and not the type.
    if (type == "LineString" || type == "MultiLineString" || type == "Polygon") {
      return Refuse(name, VYR_ROI_UNKNOWN, "a " + Printable(type) + " without a \"coordinates\" array", why);
    }
    return Refuse(name, VYR_ROI_UNKNOWN, type.empty() ? "not a GeoJSON geometry" : "a " + Printable(type) + " geometry",
                  why);
  }

  /// A LineString's positions (or a ring, closed if it is not) as one region.
  bool AddPath(const std::string& name, const json& positions, bool ring, std::string* why) {
    // Counting comes first because each exit below either stores a region or calls RefuseCounted,
    // which relies on this check having been made.
    if (!CountRegion(why)) {
      return false;
    }
    SVyrRoi roi;
    roi.name = name;
    if (!positions.is_array()) {
      return RefuseCounted(name, VYR_ROI_POLYLINE, "coordinates that are not an array of positions");
    }
    // Tested before the reserve, so that memory is not taken for a path over the limit. The sum
    // runs over all paths, including ones refused further down; the vertex added to close a ring
    // is not counted.
    if (m_Points + positions.size() > m_Limits.maxPoints) {
      *why = "the regions hold more than the limit of " + std::to_string(m_Limits.maxPoints) + " points";
      return false;
    }
    m_Points += positions.size();
    roi.points.reserve(positions.size());
    for (const json& p : positions) {
      // A third number, the altitude, is accepted and dropped. One bad position refuses the whole
      // path, since leaving it out would change the shape.
      if (!p.is_array() || p.size() < 2 || !p[0].is_number() || !p[1].is_number()) {
        return RefuseCounted(name, VYR_ROI_POLYLINE, "a position that is not two numbers or more");
      }
      const double x = p[0].get<double>();
      const double y = p[1].get<double>();
      if (!std::isfinite(x) || !std::isfinite(y)) {
        return RefuseCounted(name, VYR_ROI_POLYLINE, "a coordinate that is not finite");
      }
      roi.points.push_back({x, y});
    }
    // An open ring A, B, C becomes A, B, C, A. This must happen before the size test, which counts
    // the closing vertex: the open triangle then passes with four, while A, B, A stays at three
    // and is refused.
    if (ring && !roi.points.empty() && !(roi.points.front() == roi.points.back())) {
      roi.points.push_back(roi.points.front());
    }
    if (roi.points.size() < (ring ? 4u : 2u)) {
      return RefuseCounted(name, VYR_ROI_POLYLINE,
                           ring ? "a Polygon ring of fewer than four positions"
                                : "a LineString of fewer than two positions");
    }
    // Two points can only come from a LineString here, as a ring has at least four by now.
    roi.kind = roi.points.size() == 2 ? VYR_ROI_LINE : VYR_ROI_POLYLINE;
    m_Set.rois.push_back(std::move(roi));
    return true;
  }

  bool CountRegion(std::string* why) {
    // Read and refused regions share the limit. The test runs before the region is added, so with
    // maxEntries of 2 the third region fails.
    if (m_Set.rois.size() + m_Set.refused.size() >= m_Limits.maxEntries) {
      *why = "more than the limit of " + std::to_string(m_Limits.maxEntries) + " regions";
      return false;
    }
    return true;
  }

  bool Refuse(const std::string& name, EVyrRoiKind kind, const std::string& reason, std::string* why) {
    return CountRegion(why) && RefuseCounted(name, kind, reason);
  }

  // Needs a preceding CountRegion. It returns true although the region is refused, because the
  // result tells callers whether to go on reading.
  bool RefuseCounted(const std::string& name, EVyrRoiKind kind, const std::string& reason) {
    SVyrRoiRefusal refusal;
    // Both lists together hold the regions met so far, so their sum is this region's place in the
    // file: after two read and one refused, the next index is 3. It must be taken before the push
    // below.
    refusal.index = m_Set.rois.size() + m_Set.refused.size();
    refusal.name = name;
    refusal.kind = kind;
    refusal.message = RefusalMessage(m_File, refusal.index, name, reason);
    m_Set.refused.push_back(std::move(refusal));
    return true;
  }

  const std::string& m_File;
  const SVyrRoiLimits& m_Limits;
  SVyrRoiSet m_Set;
  std::uint64_t m_Points = 0;
};

json Position(const SVyrRoiPoint& p) { return json::array({p.x, p.y}); }

} // namespace

bool ReadGeoJson(const std::uint8_t* data, std::size_t size, const std::string& name, const SVyrRoiLimits& limits,
                 SVyrRoiSet* set, std::string* why) {
  // Each position costs a few values; the rest of a feature a few dozen.
  const std::uint64_t maxValues = 4 * limits.maxPoints + 64 * std::uint64_t{limits.maxEntries} + 1024;
  // Shared by all calls of the callback during this parse. With the default limits maxValues is
  // 16777216 + 6400000 + 1024 = 23178240.
  std::uint64_t values = 0;
  const auto bound = [&](int depth, json::parse_event_t event, json&) {
    // The depth of the outermost value is 0.
    if (depth >= static_cast<int>(limits.maxJsonDepth)) {
      throw SLimitHit("nested deeper than the limit of " + std::to_string(limits.maxJsonDepth) + " levels");
    }
    // Scalars and the starts of containers are counted, so each value counts once; keys and
    // container ends are not. The position [1, 2] costs three.
    if (event == json::parse_event_t::value || event == json::parse_event_t::object_start ||
        event == json::parse_event_t::array_start) {
      if (++values > maxValues) {
        throw SLimitHit("more than the limit of " + std::to_string(maxValues) + " JSON values");
      }
    }
    // True keeps the value in the tree; false would make the parser discard it.
    return true;
  };
  json top;
  try {
    // SLimitHit thrown in the callback passes through the parser. It does not derive from
    // json::exception, so the two handlers tell a limit from a syntax error.
    top = json::parse(data, data + size, bound);
  } catch (const SLimitHit& hit) {
    *why = hit.what();
    return false;
  } catch (const json::exception& e) {
    // The library's messages are one line after a bracketed code.
    std::string text = e.what();
    // Cuts a prefix such as "[json.exception.parse_error.101] "; a text without the bracket is
    // kept whole.
    const std::size_t close = text.find("] ");
    *why = "not valid JSON: " + (close == std::string::npos ? text : text.substr(close + 2));
    return false;
  }
  CReader reader(name, limits);
  try {
    return reader.ReadTop(top, set, why);
  } catch (const json::exception& e) {
    // Every access checks its type first; this is the net under them.
    *why = std::string("malformed GeoJSON: ") + e.what();
    return false;
  }
}

// Builds the whole tree and text before *out is assigned, so a failure leaves *out as it was. One
// region that fails CheckWritable fails the whole call.
bool WriteGeoJson(const std::vector<SVyrRoi>& rois, std::vector<std::uint8_t>* out, std::string* why) {
  constexpr double kTwoPi = 6.283185307179586;
  constexpr int kOvalVertices = 72;
  json features = json::array();
  for (std::size_t i = 0; i < rois.size(); ++i) {
    const SVyrRoi& roi = rois[i];
    std::string reason;
    // This check guarantees two points for a box and at least two for a path, which the indexing
    // and front() and back() below rely on.
    if (!CheckWritable(roi, &reason)) {
      *why = RefusalMessage("", i, roi.name, reason).substr(2);
      return false;
    }
    json geometry;
    const std::vector<SVyrRoiPoint>& pts = roi.points;
    if (roi.kind == VYR_ROI_OVAL || roi.kind == VYR_ROI_RECTANGLE) {
      json ring = json::array();
      const SVyrRoiPoint a = pts[0], b = pts[1];
      if (roi.kind == VYR_ROI_RECTANGLE) {
        // The corners go round the box and end on the first one again, as a Polygon ring must be
        // closed: (0,0), (4,0), (4,3), (0,3), (0,0) for a box of 4 by 3.
        for (const SVyrRoiPoint& p : {a, SVyrRoiPoint{b.x, a.y}, b, SVyrRoiPoint{a.x, b.y}, a}) {
          ring.push_back(Position(p));
        }
      } else {
        // Centre and half axes. For a box from (0,0) to (10,6) they are (5,3), 5 and 3, so vertex
        // 0 is (10,3) and vertex 18, a quarter turn on, is (5,6).
        const double cx = (a.x + b.x) / 2, cy = (a.y + b.y) / 2, rx = (b.x - a.x) / 2, ry = (b.y - a.y) / 2;
        for (int k = 0; k < kOvalVertices; ++k) {
          const double t = kTwoPi * k / kOvalVertices;
          ring.push_back(Position({cx + rx * std::cos(t), cy + ry * std::sin(t)}));
        }
        // Copies the first vertex instead of computing it at a full turn, where rounding could
        // leave the ring open by a tiny gap. The ring has 73 positions for 72 vertices.
        ring.push_back(ring.front());
      }
      geometry = {{"type", "Polygon"}, {"coordinates", json::array({ring})}};
    } else {
      json line = json::array();
      for (const SVyrRoiPoint& p : pts) {
        line.push_back(Position(p));
      }
      // Four matches the least a ring may have in AddPath, so a closed path written as a Polygon
      // is read back closed. A, B, A remains a LineString.
      const bool closed = pts.size() >= 4 && pts.front() == pts.back();
      geometry = closed ? json{{"type", "Polygon"}, {"coordinates", json::array({line})}}
                        : json{{"type", "LineString"}, {"coordinates", line}};
    }
    json properties = {{"objectType", "annotation"}};
    // Without a name the member is left out altogether, not written as an empty string.
    if (!roi.name.empty()) {
      properties["name"] = roi.name;
    }
    features.push_back({{"type", "Feature"}, {"geometry", geometry}, {"properties", properties}});
  }
  const json top = {{"type", "FeatureCollection"}, {"features", features}};
  std::string text;
  try {
    // Names that are not valid UTF-8 are written with U+FFFD in their place.
    text = top.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
  } catch (const json::exception& e) {
    *why = e.what();
    return false;
  }
  out->assign(text.begin(), text.end());
  return true;
}

} // namespace vyr_roi
