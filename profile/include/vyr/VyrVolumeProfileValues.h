// VyrVolumeProfileValues.h: CVyrVolumeProfileValues, what CVyrVolumeProfiler
// measured along a line through a volume: the values, the inside flag of
// each, and the points that were read.
//
//   CVyrVolumeProfileValues profile;
//   profiler.ProfileLine(start, end, options, &profile);
//   for (unsigned int i = 0; i < profile.GetSampleCount(); ++i) use(profile.GetValue(0, i));
#pragma once

#include <vyr/VyrProfileExport.h>
#include <vyr/VyrVolume.h>

#include <cstdint>
#include <vector>

class VYRPROFILE_EXPORT CVyrVolumeProfileValues {
public:
  /// Samples along the line (n).
  unsigned int GetSampleCount() const noexcept { return m_nSamples; }
  /// 1 after a reduction; width x width with VYR_REDUCE_NONE: row
  /// r = j * width + k holds the tap at offset a_j along u and a_k along v
  /// (see CVyrVolumeProfiler).
  int GetRows() const noexcept { return m_nRows; }
  /// The side of the square cross-section the values were read with.
  int GetWidth() const noexcept { return m_nWidth; }
  /// The value at sample i of `row`; the arguments are not checked.
  double GetValue(int row, unsigned int i) const noexcept {
    return m_Values[static_cast<std::size_t>(row) * m_nSamples + i];
  }
  /// Every value: [row][sample].
  const double* GetData() const noexcept { return m_Values.data(); }
  /// Whether the value of sample i of `row` saw the volume: its point's
  /// nearest voxel lies in it; after a reduction, that of any point of the
  /// cross-section. The arguments are not checked.
  bool IsInside(int row, unsigned int i) const noexcept {
    return m_Inside[static_cast<std::size_t>(row) * m_nSamples + i] != 0;
  }
  /// The points read, width x width rows of n: row r, sample i at r * n + i;
  /// with width 1 the line's samples.
  const std::vector<SVyrVolumePoint>& GetPoints() const noexcept { return m_Points; }
  /// The cross-section's unit vectors u and v in physical units (z, y, x).
  const SVyrVolumePoint& GetU() const noexcept { return m_U; }
  const SVyrVolumePoint& GetV() const noexcept { return m_V; }
  void Clear() noexcept;

private:
  friend class CVyrVolumeProfiler;

  unsigned int m_nSamples = 0;
  int m_nRows = 0;
  int m_nWidth = 0;
  std::vector<double> m_Values;
  std::vector<std::uint8_t> m_Inside;
  std::vector<SVyrVolumePoint> m_Points;
  SVyrVolumePoint m_U;
  SVyrVolumePoint m_V;
};
