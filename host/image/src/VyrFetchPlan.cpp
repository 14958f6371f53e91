/*
 * Weighs each prepared block's box against the one before it, kept in m_Box and m_bHave, so blocks
 * must come in turn.
 */
#include "VyrFetchPlan.h"

#include <algorithm>

namespace vyr::image {

EFetch CFetchPlan::Next(bool ready, const double* box, unsigned int n) noexcept {
  const bool hadBefore = m_bHave;
  const double* before = m_Box;
  EFetch fetch = EFetch::Both;
  if (ready) {
    const double width = box[2] - box[0] + 1.0;
    const double height = box[3] - box[1] + 1.0;
    const double shared = std::max(0.0, std::min(box[2], before[2]) - std::max(box[0], before[0]) + 1.0) *
                          std::max(0.0, std::min(box[3], before[3]) - std::max(box[1], before[1]) + 1.0);
    if (hadBefore && 2.0 * shared >= width * height && width * height * m_dPixelBytes <= kCachedBytes) {
      fetch = EFetch::None;
    } else if (height - 1.0 <= 2.0 * n) {
      // With n = 100, a box up to 201 rows high counts as dense.
      fetch = EFetch::Top;
    }
    // Stored last, because before points into m_Box.
    std::copy(box, box + 4, m_Box);
  }
  m_bHave = ready;
  return fetch;
}

} // namespace vyr::image
