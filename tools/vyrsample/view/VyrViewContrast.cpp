/*
 * Turns a page and a request's display parameters into what the viewer shows. One path describes
 * the page as JSON, with its ranges, histogram and table names; the other checks the parameters
 * into an SVyrDisplay and draws the page through it as a PNG. A bad value leaves as a
 * CVyrViewRefusal with status 400 before anything is drawn, and no state is kept between calls.
 */
#include "VyrViewContrast.h"

#include "VyrArgumentChecks.h"
#include "VyrJsonText.h"
#include "VyrMemorySink.h"
#include "VyrOverlay.h"
#include "VyrViewRefusal.h"

#include <algorithm>
#include <cmath>

namespace {

// VyrHasViewDisplay looks these names up, while VyrReadViewDisplay spells them out itself, so a
// new parameter has to be added in both places.
const char* const kDisplayParams[] = {"lo", "hi", "gamma", "log", "lut"};

std::string RangeJson(const SVyrDisplayRange& range) {
  std::string text = "{\"low\": ";
  VyrAppendJsonNumber(text, range.low);
  text += ", \"high\": ";
  VyrAppendJsonNumber(text, range.high);
  return text + "}";
}

// The one value of `name`, or null when it is absent.
const std::string* Single(const TVyrViewParams& params, const char* name) {
  const auto values = params.equal_range(name);
  if (values.first == values.second) {
    return nullptr;
  }
  if (params.count(name) != 1) {
    throw CVyrViewRefusal(400, std::string(name) + ": given more than once");
  }
  // The pointer refers into params, so it holds only while params is alive and unchanged.
  return &values.first->second;
}

double Finite(const std::string& text, const char* name) {
  double value = 0.0;
  if (!VyrParseNumber(text, &value) || !std::isfinite(value)) {
    throw CVyrViewRefusal(400, std::string(name) + ": '" + text + "' is not a finite number");
  }
  return value;
}

} // namespace

std::string VyrViewHistogramJson(const CVyrImage& page) {
  const SVyrDisplayRange full = VyrMinMaxRange(page);
  std::string bins = "[";
  for (const std::uint64_t n : VyrDisplayHistogram(page, full, kVyrViewHistogramBins)) {
    // Before the first entry the text is just the opening bracket, one character, so that entry
    // gets no comma.
    bins += (bins.size() == 1 ? "" : ", ") + std::to_string(n);
  }
  std::string luts = "[";
  for (const std::string& name : VyrLutNames()) {
    luts += (luts.size() == 1 ? "" : ", ") + VyrJsonString(name);
  }
  std::string text = "{\"low\": ";
  VyrAppendJsonNumber(text, full.low);
  text += ", \"high\": ";
  VyrAppendJsonNumber(text, full.high);
  return text + ", \"bins\": " + bins + "], \"auto\": " + RangeJson(VyrAutoRange(page)) +
         ", \"shown\": " + RangeJson(CVyrDisplayMap(page, SVyrDisplay{}).GetRange()) + ", \"luts\": " + luts + "]}";
}

// Tests presence only: an empty or malformed value counts too, and is judged later by
// VyrReadViewDisplay.
bool VyrHasViewDisplay(const TVyrViewParams& params) {
  return std::any_of(std::begin(kDisplayParams), std::end(kDisplayParams),
                     [&](const char* name) { return params.count(name) != 0; });
}

SVyrDisplay VyrReadViewDisplay(const TVyrViewParams& params) {
  SVyrDisplay display;
  const std::string* lo = Single(params, "lo");
  const std::string* hi = Single(params, "hi");
  if ((lo == nullptr) != (hi == nullptr)) {
    throw CVyrViewRefusal(400, "lo and hi: give both or neither");
  }
  if (lo != nullptr) {
    display.low = Finite(*lo, "lo");
    display.high = Finite(*hi, "hi");
    // Equal limits are refused as well: lo=5 with hi=5 would leave a range of no width.
    if (!(*display.low < *display.high)) {
      throw CVyrViewRefusal(400, "lo and hi: " + *lo + " is not below " + *hi);
    }
  }
  if (const std::string* gamma = Single(params, "gamma")) {
    display.gamma = Finite(*gamma, "gamma");
    if (!(display.gamma >= 0.05 && display.gamma <= 20.0)) {
      throw CVyrViewRefusal(400, "gamma: '" + *gamma + "' is not from 0.05 to 20");
    }
  }
  if (const std::string* log = Single(params, "log")) {
    if (*log != "0" && *log != "1") {
      throw CVyrViewRefusal(400, "log: '" + *log + "' is not 0 or 1");
    }
    display.log = *log == "1";
  }
  if (const std::string* lut = Single(params, "lut")) {
    const std::vector<std::string>& names = VyrLutNames();
    const auto found = std::find(names.begin(), names.end(), *lut);
    if (found == names.end()) {
      throw CVyrViewRefusal(400, "lut: '" + *lut + "' is not one of gray, inverted, heat, red, green, blue");
    }
    // The position in VyrLutNames is taken as the enum's value, index 2 becoming value 2, so the
    // two must keep the same order.
    display.lut = static_cast<EVyrLut>(found - names.begin());
  }
  return display;
}

std::string VyrViewPicturePng(const CVyrImage& page, const SVyrDisplay& display) {
  CVyrMemorySink picture("picture.png");
  // The overlay of an empty path, written by the fast encoder: redrawn on
  // every change of the display, as the page drags its limits.
  VyrWritePagePicture(page, SVyrOverlaySize{page.GetWidth(), page.GetHeight()}, picture, display);
  return picture.TakeBytes();
}
