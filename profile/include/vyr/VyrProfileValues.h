// VyrProfileValues.h: CVyrProfileValues, what CVyrProfiler measured along a
// path: the values, the inside flag of each, and the points that were read.
//
//   CVyrProfileValues profile;
//   profiler.Profile(path, options, &profile);
//   for (unsigned int i = 0; i < profile.GetSampleCount(); ++i)
//     if (profile.IsInside(0, i)) use(profile.GetValue(0, i));
#pragma once

#include <vyr/VyrProfileExport.h>
#include <vyr/VyrVector.h>

#include <cstdint>
#include <vector>

class VYRPROFILE_EXPORT CVyrProfileValues {
public:
  /// Samples along the path (n).
  unsigned int GetSampleCount() const noexcept { return m_nSamples; }
  /// 1 after a reduction; the band's width with VYR_REDUCE_NONE (row r at
  /// offset -(width - 1) / 2 + r along the normal).
  int GetRows() const noexcept { return m_nRows; }
  int GetChannels() const noexcept { return m_nChannels; }
  /// The band's width the values were read with.
  int GetWidth() const noexcept { return m_nWidth; }

  /// The value of `channel` at sample i of `row`. The arguments are not
  /// checked.
  double GetValue(int row, unsigned int i, int channel = 0) const noexcept {
    return m_Values[(static_cast<std::size_t>(row) * m_nSamples + i) * static_cast<std::size_t>(m_nChannels) +
                    static_cast<std::size_t>(channel)];
  }
  /// Every value: [row][sample][channel].
  const double* GetData() const noexcept { return m_Values.data(); }
  /// Whether the value of sample i of `row` saw the image: its point's
  /// nearest pixel lies in the image; after a reduction, the nearest pixel
  /// of any point across the band. The arguments are not checked.
  bool IsInside(int row, unsigned int i) const noexcept {
    return m_Inside[static_cast<std::size_t>(row) * m_nSamples + i] != 0;
  }
  /// The points read, width rows of n: row r, sample i at r * n + i. Row 0
  /// lies at offset -(width - 1) / 2; with width 1 they are the path's samples.
  const TVyrPhsPointList& GetPoints() const noexcept { return m_Points; }
  void Clear() noexcept;

private:
  friend class CVyrProfiler;

  unsigned int m_nSamples = 0;
  int m_nRows = 0;
  int m_nChannels = 0;
  int m_nWidth = 0;
  std::vector<double> m_Values;
  std::vector<std::uint8_t> m_Inside;
  TVyrPhsPointList m_Points;
};
