/*
 * Prints and clones an inclusive line; the base path holds its two end points as vertices 0 and 1,
 * and the constructor always supplies both.
 */
#include "VyrPyInclusiveLine.h"

#include <utility>

CVyrPyInclusiveLine::CVyrPyInclusiveLine(py::object image, const TVyrPhsPoint& start, const TVyrPhsPoint& end)
    : CVyrPyPath(std::move(image), TVyrPhsPointList{start, end}, "InclusiveLine") {}

std::string CVyrPyInclusiveLine::Repr() {
  return "<vyrsampler.InclusiveLine " + vyrpy::Format(m_Vertices[0]) + " to " + vyrpy::Format(m_Vertices[1]) + ", " +
         std::to_string(m_Path.GetSampleCount()) + " samples " + ImageText() + ">";
}

// Reads vertices 0 and 1 unchecked, so the list must hold at least two.
std::unique_ptr<CVyrPyPath> CVyrPyInclusiveLine::Create(py::object image, TVyrPhsPointList vertices) const {
  return std::make_unique<CVyrPyInclusiveLine>(std::move(image), vertices[0], vertices[1]);
}
