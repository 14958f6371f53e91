// The command line's options for curves and moving regions: path --spline
// and --join, line and path --track and --track-regions.
#include "VyrCommandLine.h"

#include "VyrArgumentChecks.h"
#include "VyrToolError.h"

namespace {

constexpr int kUsageError = 2;

CVyrToolError UsageError(const std::string& message) { return CVyrToolError(message, kUsageError); }

} // namespace

void CVyrCommandLine::AddCurveOptions(CLI::App* app, EVyrRegionKind kind, CLI::Option* allPages) {
  // --spline and --join are registered for a path alone; a line gets just the track options below.
  // As --join excludes --spline, CLI11 refuses the two together while parsing.
  if (kind == VYR_REGION_PATH) {
    CLI::Option* spline = app->add_flag("--spline", m_Profile.spline,
                                        "the smooth curve through the points, sampled a pixel of its length apart");
    app->add_option("--join", m_JoinText,
                    "how a band passes a vertex: segment (each segment's own normal, the default) or round "
                    "(the normals turned through the vertex's angle)")
        ->check(VyrChoiceCheck({"segment", "round"}, "a join"))
        ->excludes(spline);
  }
  CLI::Option* track = app->add_option("--track", m_Profile.track,
                                       "CSV of key frames page,x0,y0,x1,y1,..., or an ImageJ .roi/.zip of "
                                       "regions with stack positions: the region on each page, "
                                       "interpolated between them (in place of the coordinates)");
  // A track is refused without the option behind allPages, and --track-regions in turn needs
  // --track.
  track->needs(allPages);
  app->add_option("--track-regions", m_Profile.trackRegions,
                  "CSV of each page's region of --track, page,x0,y0,... (a track file)")
      ->check(VyrExtensionCheck({"csv"}))
      ->needs(track);
}

bool CVyrCommandLine::ReadCurveText() {
  // Set before CheckCurveVertices can rely on it. An absent --join leaves the text empty and so
  // means segment.
  m_Profile.roundJoin = m_JoinText == "round";
  const bool tracked = !m_Profile.track.empty();
  if (m_Profile.region.kind == VYR_REGION_LINE) {
    // The names share their index with m_LineText, so the error names the first end point that is
    // missing.
    const std::vector<std::string> names = VyrRegionArgumentNames(VYR_REGION_LINE);
    for (std::size_t i = 0; i < m_LineText.size(); ++i) {
      if (tracked && !m_LineText[i].empty()) {
        throw UsageError("--track gives the line's end points: give no coordinates with it");
      }
      if (!tracked && m_LineText[i].empty()) {
        throw UsageError(names[i] + " is required");
      }
    }
  } else if (m_Profile.region.kind == VYR_REGION_PATH) {
    if (tracked && !m_PathText.empty()) {
      throw UsageError("--track gives the path's points: give no coordinates with it");
    }
    if (!tracked && m_PathText.empty()) {
      throw UsageError("COORDS is required");
    }
  }
  if (tracked) {
    // With a track this overwrites inclusive: true for a line, false for a path. Without one the
    // field is left as it was.
    m_Profile.inclusive = m_Profile.region.kind == VYR_REGION_LINE;
  }
  return tracked;
}

void CVyrCommandLine::CheckCurveVertices() const {
  // Segment joins skip the test, so repeated points are accepted for them.
  if (!m_Profile.spline && !m_Profile.roundJoin) {
    return;
  }
  const std::vector<double>& v = m_Profile.vertices;
  // The vertices lie flat as x,y pairs and i is the x of the later point. For 0,0,5,5,5,5 the
  // match comes at i = 4 and the message names points 1 and 2, counted from 0.
  for (std::size_t i = 2; i + 1 < v.size(); i += 2) {
    if (v[i] == v[i - 2] && v[i + 1] == v[i - 1]) {
      throw UsageError("path: points " + std::to_string(i / 2 - 1) + " and " + std::to_string(i / 2) +
                       " are the same: " + (m_Profile.spline ? "the spline" : "the round join") +
                       " has no direction there");
    }
  }
}
