/*
 * Translates between the viewer's query and the command line. VyrReadViewQuery checks the
 * parameters one after another and fills an SVyrProfileRequest, throwing a refusal at the first
 * bad one; VyrViewArguments turns such a request back into arguments, which VyrViewCommandLine
 * quotes and joins. A new option therefore needs a place in the known names, in the reader and in
 * the argument list, or the copied command would no longer describe the profile shown.
 */
#include "VyrViewQuery.h"

#include "VyrArgumentChecks.h"
#include "VyrBandText.h"
#include "VyrNumberText.h"

#include <vyr/VyrProfiler.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

CVyrViewRefusal BadRequest(const std::string& reason) { return CVyrViewRefusal(400, reason); }

// A parameter's value as text, for messages: cut short, control characters
// shown as '?', so that a reason stays one short line.
std::string Shown(const std::string& text) {
  std::string shown = text.substr(0, 40);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      c = '?';
    }
  }
  return "'" + shown + (text.size() > 40 ? "...'" : "'");
}

double ReadNumber(const std::string& name, const std::string& text) {
  double value = 0.0;
  if (!VyrParseNumber(text, &value) || !std::isfinite(value)) {
    throw BadRequest(name + ": " + Shown(text) + " is not a finite number");
  }
  return value;
}

int ReadInteger(const std::string& name, const std::string& text) {
  int value = 0;
  // The length is tested first, so an overlong text is refused without being parsed.
  if (text.size() > 12 || !VyrIntegerProblem(text, &value).empty()) {
    throw BadRequest(name + ": " + Shown(text) + " is not an integer");
  }
  return value;
}

// Empty pieces are kept, so the number of parts is the number of commas plus one, the same count
// that VyrReadViewQuery checks beforehand. "1,,2" gives three parts.
std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) {
      return parts;
    }
    start = comma + 1;
  }
}

std::string CoordinateName(std::size_t i) {
  // Index 3 is named "pts: Y1", the second point's y, as points count from 0.
  return "pts: " + std::string(i % 2 == 0 ? "X" : "Y") + std::to_string(i / 2);
}

// The samples an inclusive polyline through `v` would have, at most: the
// vertices and a sample per pixel of length.
double PolylineSamples(const std::vector<double>& v) {
  double samples = 1.0;
  for (std::size_t i = 2; i + 1 < v.size(); i += 2) {
    // Each segment adds its length rounded up, plus one for its vertex. Through (0,0), (3,4) and
    // (3,10) that is 1 + (5 + 1) + (6 + 1) = 14.
    samples += std::ceil(std::hypot(v[i] - v[i - 2], v[i + 1] - v[i - 1])) + 1.0;
  }
  return samples;
}

} // namespace

SVyrProfileRequest VyrReadViewQuery(const TVyrViewParams& params, const std::string& image, int page, int width,
                                    int height, const std::vector<std::string>& ignored) {
  static const std::set<std::string> known = {"kind", "pts",  "nearest", "order",  "width",  "reduce",
                                              "mode", "cval", "spacing", "pixels", "spline", "join"};
  std::map<std::string, std::string> given;
  for (const auto& [name, value] : params) {
    // Ignored names are skipped before the other tests, so they may be repeated or unknown without
    // a refusal.
    if (std::find(ignored.begin(), ignored.end(), name) != ignored.end()) {
      continue;
    }
    if (known.count(name) == 0) {
      throw BadRequest("unknown parameter " + Shown(name));
    }
    if (!given.emplace(name, value).second) {
      throw BadRequest(name + ": given more than once");
    }
  }
  // An absent parameter and an empty one both read as empty text, so "width=" means the same as no
  // width at all.
  const auto text = [&given](const char* name) {
    const auto found = given.find(name);
    return found == given.end() ? std::string() : found->second;
  };

  SVyrProfileRequest request;
  request.image = image;
  request.page = page;
  const std::string kind = text("kind");
  const std::vector<std::string> kinds = {"line", "circle", "arc", "path"};
  const auto found = std::find(kinds.begin(), kinds.end(), kind);
  if (found == kinds.end()) {
    throw BadRequest("kind: " + Shown(kind) + " is not a region (line, circle, arc, path)");
  }
  // The position in kinds is taken as the enum's value, so the list must stay in the order of
  // EVyrRegionKind.
  request.region.kind = static_cast<EVyrRegionKind>(found - kinds.begin());

  const std::string spacing = text("spacing");
  if (!spacing.empty() && (spacing != "inclusive" || request.region.kind != VYR_REGION_LINE)) {
    throw BadRequest("spacing: " + Shown(spacing) + " is not a spacing (inclusive, for a line)");
  }
  request.inclusive = !spacing.empty();

  // A path's curve: spline=1 (the smooth curve through the points), or
  // join=round (its band bending through the vertices).
  const std::string spline = text("spline");
  if (!spline.empty() && (spline != "1" || request.region.kind != VYR_REGION_PATH)) {
    throw BadRequest("spline: " + Shown(spline) + " is not 1 (for a path)");
  }
  request.spline = !spline.empty();
  const std::string join = text("join");
  if (!join.empty() && ((join != "round" && join != "segment") || request.region.kind != VYR_REGION_PATH)) {
    throw BadRequest("join: " + Shown(join) + " is not a join (segment, round; for a path)");
  }
  // Any join is refused beside a spline, even "segment", which otherwise just leaves roundJoin
  // false.
  if (request.spline && !join.empty()) {
    throw BadRequest("join: a spline's band follows its own normals");
  }
  request.roundJoin = join == "round";

  // Coordinates: the count first, so that a long list is refused unread.
  const std::string pts = text("pts");
  const auto commas = static_cast<std::size_t>(std::count(pts.begin(), pts.end(), ','));
  const std::size_t count = pts.empty() ? 0 : commas + 1;
  // Paths and inclusive lines take fractional coordinates, kept in request.vertices; the other
  // regions take integers, kept in region.coords. Only one of the two is filled, and
  // VyrViewArguments tells them apart by whether vertices is empty.
  const bool doubles = request.region.kind == VYR_REGION_PATH || request.inclusive;
  if (request.region.kind == VYR_REGION_PATH) {
    if (count % 2 != 0 || count < 4 || count > 2 * std::size_t{SVyrViewLimits::kMaxPathPoints}) {
      throw BadRequest("pts: a path takes 2 to " + std::to_string(SVyrViewLimits::kMaxPathPoints) +
                       " points, x and y of each; got " + std::to_string(count) + " numbers");
    }
  } else {
    const std::size_t wanted = VyrRegionArgumentNames(request.region.kind).size();
    if (count != wanted) {
      throw BadRequest("pts: a " + kind + " takes " + std::to_string(wanted) + " numbers; got " +
                       std::to_string(count));
    }
  }
  const std::vector<std::string> parts = SplitCommas(pts);
  const double reach = std::max(width, height);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string name = CoordinateName(i);
    double value = 0.0;
    if (doubles) {
      value = ReadNumber(name, parts[i]);
      request.vertices.push_back(value);
    } else {
      const int number = ReadInteger(name, parts[i]);
      value = number;
      request.region.coords.push_back(number);
    }
    const double side = i % 2 == 0 ? width : height;
    // Points may lie outside the image, but by no more than its longer side. On a 640 by 480 page,
    // x may run from -640 to 1280 and y from -640 to 1120.
    if (value < -reach || value > side + reach) {
      throw BadRequest(name + ": " + Shown(parts[i]) + " lies more than " + VyrFormatDouble(reach) +
                       " pixels beyond the image");
    }
  }
  if (request.spline || request.roundJoin) {
    const std::vector<double>& v = request.vertices;
    // Only neighbouring points are compared, so a path may still return to an earlier point. Both
    // curve options require a path, hence the coordinates are in vertices here.
    for (std::size_t i = 2; i + 1 < v.size(); i += 2) {
      if (v[i] == v[i - 2] && v[i + 1] == v[i - 1]) {
        throw BadRequest("pts: points " + std::to_string(i / 2 - 1) + " and " + std::to_string(i / 2) +
                         " are the same: the curve has no direction there");
      }
    }
  }
  // Estimated from the vertices alone, so an overlong path is refused before any sample is taken.
  if (doubles && PolylineSamples(request.vertices) > SVyrViewLimits::kMaxSamples) {
    throw BadRequest("pts: the path is longer than " + std::to_string(SVyrViewLimits::kMaxSamples) + " samples");
  }

  // The options, as the command line's checks take them.
  const std::string nearest = text("nearest");
  if (!nearest.empty() && nearest != "1") {
    throw BadRequest("nearest: " + Shown(nearest) + " is not 1");
  }
  // Has to be set before the options below, because refused() and OrderContradicts both read it.
  request.nearest = !nearest.empty();
  // Each option is judged by the profile layer's rule (CVyrProfiler::Check)
  // on the options read so far, which have passed it already.
  SVyrBandRequest& band = request.band;
  // Checks the whole band as it stands. Since each option is tested right after it is set, a
  // failure belongs to the newest one, and the message can name it. Setting several options before
  // one test would lose that.
  const auto refused = [&band, &request]() {
    return CVyrProfiler::Check(band.Resolve(request.nearest)) != CVyrProfiler::ERR_NONE;
  };
  if (!text("order").empty()) {
    const std::string order = text("order");
    int number = -1;
    // The number must print back as the same text, so "03" is turned into -1 and left for the
    // check to refuse.
    band.order = VyrIntegerProblem(order, &number).empty() && std::to_string(number) == order ? number : -1;
    if (refused()) {
      throw BadRequest("order: " + Shown(order) + " is not an interpolation order (0, 1, 3)");
    }
    if (band.OrderContradicts(request.nearest)) {
      throw BadRequest("order: " + order + " contradicts nearest, which is order 0");
    }
  }
  if (!text("width").empty()) {
    const int w = ReadInteger("width", text("width"));
    band.width = w;
    // Two bounds meet here: the profiler's own rule, and the viewer's upper limit, which the
    // profiler's check does not have to know.
    if (refused() || w > SVyrViewLimits::kMaxWidth) {
      throw BadRequest("width: " + std::to_string(w) + " is not from 1 to " +
                       std::to_string(SVyrViewLimits::kMaxWidth));
    }
  }
  if (!text("reduce").empty()) {
    // Starts as -1, so that if the lookup sets nothing, it is this value that the check gets to
    // judge. The border mode below works the same way.
    EVyrReduce reduce = static_cast<EVyrReduce>(-1);
    VyrReduceFromName(text("reduce"), &reduce);
    band.reduce = reduce;
    if (refused()) {
      throw BadRequest("reduce: " + Shown(text("reduce")) + " is not a reduction");
    }
  }
  if (!text("mode").empty()) {
    EVyrBorderMode mode = static_cast<EVyrBorderMode>(-1);
    VyrBorderModeFromName(text("mode"), &mode);
    band.mode = mode;
    if (refused()) {
      throw BadRequest("mode: " + Shown(text("mode")) + " is not a border mode");
    }
  }
  if (!text("cval").empty()) {
    band.cval = ReadNumber("cval", text("cval"));
  }
  const std::string pixels = text("pixels");
  if (!pixels.empty() && pixels != "1") {
    throw BadRequest("pixels: " + Shown(pixels) + " is not 1");
  }
  request.scale.pixels = !pixels.empty();
  return request;
}

std::string VyrShellQuote(const std::string& text) {
  // Text made only of these characters means the same to a shell with or without quotes. Empty
  // text is not plain, as it would vanish from the command; it becomes a pair of quotes.
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./+,:=@%").find(c) != std::string_view::npos;
  });
  if (plain) {
    return text;
  }
  std::string quoted = "'";
  for (const char c : text) {
    // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Lists the arguments unquoted: the region's kind, the image, the coordinates, then the options. A
// line over cells.tif from 1,2 to 30,40 with width 5 gives line, cells.tif, 1, 2, 30, 40, --width,
// 5. Output files and statistics in the request are left out.
std::vector<std::string> VyrViewArguments(const SVyrProfileRequest& request) {
  std::vector<std::string> args = {VyrRegionKindName(request.region.kind), request.image};
  if (request.vertices.empty()) {
    for (const int c : request.region.coords) {
      args.push_back(std::to_string(c));
    }
  } else {
    for (const double v : request.vertices) {
      args.push_back(VyrFormatDouble(v));
    }
  }
  const auto add = [&args](const char* option, const std::string& value) {
    args.emplace_back(option);
    args.push_back(value);
  };
  if (request.inclusive) {
    add("--spacing", "inclusive");
  }
  if (request.spline) {
    args.emplace_back("--spline");
  }
  if (request.roundJoin) {
    add("--join", "round");
  }
  if (request.nearest) {
    args.emplace_back("--nearest");
  }
  const SVyrBandRequest& band = request.band;
  // The band's options are optional values, so only those that were given appear, and the
  // command's own defaults fill in the rest.
  if (band.order) {
    add("--order", std::to_string(*band.order));
  }
  if (band.width) {
    add("--width", std::to_string(*band.width));
  }
  if (band.reduce) {
    add("--reduce", VyrReduceName(*band.reduce));
  }
  if (band.mode) {
    add("--mode", VyrBorderModeName(*band.mode));
  }
  if (band.cval) {
    add("--cval", VyrFormatDouble(*band.cval));
  }
  if (request.scale.pixels) {
    args.emplace_back("--pixels");
  }
  if (request.page != 0) {
    add("--page", std::to_string(request.page));
  }
  return args;
}

std::string VyrViewCommandLine(const SVyrProfileRequest& request) {
  std::string command = "vyrsample";
  for (const std::string& arg : VyrViewArguments(request)) {
    // Quoting is applied to each argument by itself, before joining, so a space within a path does
    // not split it in two.
    command += " " + VyrShellQuote(arg);
  }
  return command;
}
