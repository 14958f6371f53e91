// Internal: the memory of one page while a decoder fills it, grown with the
// rows decoded so that a truncated or lying file costs about what it holds.
#pragma once

#include <vyr/VyrImage.h>

#include <cstdint>
#include <vector>

/// Makes `*bytes` hold `size` bytes, keeping its content: capacity grows
/// geometrically (never beyond `cap`, the most it will ever hold), and only
/// the bytes up to `size` are touched.
void VyrGrowBytes(std::vector<std::uint8_t>* bytes, std::uint64_t size, std::uint64_t cap);

/// The pixel rows of one page, appended top to bottom. The first quarter of
/// the page's rows is held in a growing buffer; the page itself is allocated
/// only once the decoder has delivered that much, so a file that declares a
/// large page but ends early costs at most four times the rows it gave (and
/// a complete read at most 1.25 times the page).
class CVyrPageRows {
public:
  CVyrPageRows(int width, int height, EVyrPixelType type, int channels);

  /// Bytes of one row: width x channels x sample size.
  std::uint64_t GetRowBytes() const noexcept { return m_nRowBytes; }
  /// Room for the next `count` rows, GetRowBytes() apart, valid until the
  /// next call. Throws std::bad_alloc when memory runs out.
  std::uint8_t* Append(std::uint32_t count);
  /// The page, once every row was appended; this object is then spent.
  CVyrImage Take();

private:
  int m_nWidth;
  int m_nHeight;
  EVyrPixelType m_eType;
  int m_nChannels;
  std::uint64_t m_nRowBytes;
  std::uint32_t m_nRows;
  std::vector<std::uint8_t> m_Held;
  CVyrImage m_Page;
};
