/*
 * Collects one page's rows as a decoder delivers them, first in a growing buffer and then in a
 * page allocated at full size. Append reserves room and returns where to write, and Take hands the
 * page over.
 */
#include "VyrPageRows.h"

#include <algorithm>
#include <cstring>

void VyrGrowBytes(std::vector<std::uint8_t>* bytes, std::uint64_t size, std::uint64_t cap) {
  if (size > bytes->capacity()) {
    const std::uint64_t doubled = std::max<std::uint64_t>(2 * std::uint64_t{bytes->capacity()}, 64 * 1024);
    bytes->reserve(static_cast<std::size_t>(std::max(size, std::min(doubled, cap))));
  }
  bytes->resize(static_cast<std::size_t>(size));
}

CVyrPageRows::CVyrPageRows(int width, int height, EVyrPixelType type, int channels)
    : m_nWidth(width), m_nHeight(height), m_eType(type), m_nChannels(channels),
      m_nRowBytes(static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(channels) * VyrPixelTypeSize(type)),
      m_nRows(0) {}

std::uint8_t* CVyrPageRows::Append(std::uint32_t count) {
  const std::uint32_t first = m_nRows;
  m_nRows += count;
  const std::uint64_t pageBytes = m_nRowBytes * static_cast<std::uint64_t>(m_nHeight);
  // With 100 rows, row 25 still gives 4 x 25 = 100 and stays in the buffer; row 26 creates the
  // page.
  if (m_Page.IsEmpty() && 4 * m_nRowBytes * m_nRows > pageBytes) {
    if (m_Page.Create(m_nWidth, m_nHeight, m_eType, m_nChannels) != CVyrImage::ERR_NONE) {
      throw std::bad_alloc();
    }
    if (!m_Held.empty()) {
      std::memcpy(m_Page.GetData(), m_Held.data(), m_Held.size());
    }
    std::vector<std::uint8_t>().swap(m_Held);
  }
  if (!m_Page.IsEmpty()) {
    return static_cast<std::uint8_t*>(m_Page.GetData()) + static_cast<std::ptrdiff_t>(first) * m_Page.GetStride();
  }
  // The test above keeps the size within a quarter page, so the cap is never exceeded.
  VyrGrowBytes(&m_Held, m_nRowBytes * m_nRows, pageBytes / 4);
  return m_Held.data() + m_nRowBytes * first;
}

CVyrImage CVyrPageRows::Take() { return std::move(m_Page); }
