/*
 * Counts the samples of a circle or arc with CVyrCircleCalc and, where there are none, says why.
 * CountFromPoints gives 0 both for a wrong number of points and for points the calculator refuses.
 * WhyNoSamples runs the same checks again to turn that 0 into a message, so the two must keep
 * accepting the same points.
 */
#include "VyrPyArc.h"

#include <vyr/VyrCircleCalc.h>

namespace {

// The caller must pass 2 or 3 points, since any size other than 2 goes to the arc setter.
std::size_t CountOfCurve(const CVyrRoiCoords& coords) {
  CVyrCircleCalc calc;
  const bool accepted = coords.GetSize() == 2 ? calc.Set2CirclePts(coords) : calc.Set3ArcPts(coords);
  return accepted ? calc.GetSampleCount() : 0;
}

} // namespace

std::unique_ptr<CVyrPyRegion> CVyrPyArc::Create(py::object image, const CVyrRoiCoords& coords) const {
  return std::make_unique<CVyrPyArc>(std::move(image), coords);
}

std::size_t CVyrPyArc::CountFromPoints(const CVyrRoiCoords& coords) const {
  const unsigned int count = coords.GetSize();
  return count == 2 || count == 3 ? CountOfCurve(coords) : 0;
}

std::string CVyrPyArc::WhyNoSamples(const CVyrRoiCoords& coords) const {
  const unsigned int count = coords.GetSize();
  if (count != 2 && count != 3) {
    return "a circle needs 2 points (centre, point on the circle) and an arc 3 (start, through, end), this one has " +
           std::to_string(count);
  }
  // The same calculator the region uses, asked for its reason.
  CVyrCircleCalc calc;
  const bool accepted = count == 2 ? calc.Set2CirclePts(coords) : calc.Set3ArcPts(coords);
  const std::string points = vyrpy::FormatPoints(coords);
  const char* shape = count == 2 ? "circle" : "arc";
  // The refusal is asked for only after a failed set. Accepted points, and reasons without a case
  // of their own, end in the default text.
  switch (accepted ? CVyrCircleCalc::REFUSAL_NONE : calc.GetRefusal()) {
  case CVyrCircleCalc::REFUSAL_COINCIDENT:
    return count == 2 ? "the centre and the point on the circle are the same pixel " + vyrpy::Format(coords[0])
                      : "two of the arc's points " + points + " are the same pixel";
  case CVyrCircleCalc::REFUSAL_COLLINEAR: return "the arc's points " + points + " lie on one straight line";
  case CVyrCircleCalc::REFUSAL_TOO_LARGE:
    return std::string("the ") + shape + " through " + points + " would need more than " +
           std::to_string(CVyrCircleCalc::kMaxSamples) + " samples";
  default: return std::string("the ") + shape + " through " + points + " cannot be sampled";
  }
}
