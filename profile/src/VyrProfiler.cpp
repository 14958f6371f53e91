#include <vyr/VyrProfiler.h>

#include <vyr/VyrImage.h>
#include <vyr/VyrSplineCoefficients.h>

#include "VyrProfileCheck.h"
#include "VyrProfileReduce.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

struct CVyrProfiler::SCache {
  std::mutex lock;
  // At most one set per border mode (the constant mode's also per fill
  // value), each valid while the image keeps the stamp it was made for; the
  // set used least recently first.
  struct SEntry {
    std::uint64_t stamp;
    std::uint64_t bytes;
    std::shared_ptr<const CVyrSplineCoefficients> spline;
  };
  std::vector<SEntry> sets;
  // The lists of a profile replaced in its result, kept for the next
  // profile when small (4 MiB each; the point list may have grown to twice
  // its points): a band laid into constructed, warm memory, values of the
  // same count written without being zeroed first.
  struct SSpare {
    TVyrPhsPointList points;
    std::vector<double> values;
    std::vector<std::uint8_t> inside;
  };
  static constexpr std::size_t kSpareBytes = std::size_t{4} << 20;
  SSpare spare;

  SSpare TakeSpare() noexcept {
    std::lock_guard<std::mutex> guard(lock);
    return std::move(spare);
  }
  void KeepSpare(SSpare&& lists) noexcept {
    std::lock_guard<std::mutex> guard(lock);
    if (std::size_t{lists.points.GetSize()} * sizeof(TVyrPhsPoint) <= kSpareBytes) {
      spare.points = std::move(lists.points);
    }
    if (lists.values.capacity() * sizeof(double) <= kSpareBytes) {
      spare.values = std::move(lists.values);
    }
    if (lists.inside.capacity() <= kSpareBytes) {
      spare.inside = std::move(lists.inside);
    }
  }

  // Drops the sets used least recently until the rest and `room` more bytes
  // fit within `limit`, keeping the last `keep` sets whatever their size.
  void Trim(std::uint64_t limit, std::uint64_t room, std::size_t keep) noexcept {
    std::uint64_t total = room;
    for (const SEntry& e : sets) {
      total += e.bytes;
    }
    std::size_t drop = 0;
    while (sets.size() - drop > keep && total > limit) {
      total -= sets[drop].bytes;
      ++drop;
    }
    sets.erase(sets.begin(), sets.begin() + static_cast<std::ptrdiff_t>(drop));
  }
};

namespace {

using vyr::profile::Order;
using vyr::profile::RoundTaps;

// The sums of `lanes` (at most kLanes) columns of `rows` rows `stride`
// apart at v, each column added in the order of PairwiseSum: the reduction
// of a band runs across its rows with the samples side by side, so every
// step reads a row's contiguous values.
constexpr std::size_t kLanes = 64;

// Below eight rows: from zero, row after row, kRows of them in one pass.
template <class T, std::size_t kRows>
void RunningSumRows(const double* v, std::size_t stride, std::size_t lanes, T* out) noexcept {
  for (std::size_t k = 0; k < lanes; ++k) {
    T sum = T(0);
    for (std::size_t i = 0; i < kRows; ++i) {
      sum += static_cast<T>(v[i * stride + k]);
    }
    out[k] = sum;
  }
}

template <class T>
void PairwiseSumRows(const double* v, std::size_t rows, std::size_t stride, std::size_t lanes, T* out) noexcept {
  switch (rows) {
  case 0: RunningSumRows<T, 0>(v, stride, lanes, out); return;
  case 1: RunningSumRows<T, 1>(v, stride, lanes, out); return;
  case 2: RunningSumRows<T, 2>(v, stride, lanes, out); return;
  case 3: RunningSumRows<T, 3>(v, stride, lanes, out); return;
  case 4: RunningSumRows<T, 4>(v, stride, lanes, out); return;
  case 5: RunningSumRows<T, 5>(v, stride, lanes, out); return;
  case 6: RunningSumRows<T, 6>(v, stride, lanes, out); return;
  case 7: RunningSumRows<T, 7>(v, stride, lanes, out); return;
  default: break;
  }
  if (rows <= 128) {
    T r[8][kLanes];
    for (std::size_t j = 0; j < 8; ++j) {
      for (std::size_t k = 0; k < lanes; ++k) {
        r[j][k] = static_cast<T>(v[j * stride + k]);
      }
    }
    std::size_t i = 8;
    for (; i < rows - rows % 8; i += 8) {
      for (std::size_t j = 0; j < 8; ++j) {
        const double* row = v + (i + j) * stride;
        for (std::size_t k = 0; k < lanes; ++k) {
          r[j][k] += static_cast<T>(row[k]);
        }
      }
    }
    for (std::size_t k = 0; k < lanes; ++k) {
      out[k] = ((r[0][k] + r[1][k]) + (r[2][k] + r[3][k])) + ((r[4][k] + r[5][k]) + (r[6][k] + r[7][k]));
    }
    for (; i < rows; ++i) {
      const double* row = v + i * stride;
      for (std::size_t k = 0; k < lanes; ++k) {
        out[k] += static_cast<T>(row[k]);
      }
    }
    return;
  }
  std::size_t half = rows / 2;
  half -= half % 8;
  T second[kLanes];
  PairwiseSumRows<T>(v, half, stride, lanes, out);
  PairwiseSumRows<T>(v + half * stride, rows - half, stride, lanes, second);
  for (std::size_t k = 0; k < lanes; ++k) {
    out[k] += second[k];
  }
}

// The mean or sum of each column of the w rows `stride` apart at v, into
// out[0..stride), in T.
template <class T>
void SumColumns(EVyrReduce reduce, const double* v, int w, std::size_t stride, double* out) noexcept {
  T sums[kLanes];
  const T divisor = static_cast<T>(w);
  for (std::size_t first = 0; first < stride; first += kLanes) {
    const std::size_t lanes = std::min(kLanes, stride - first);
    PairwiseSumRows<T>(v + first, static_cast<std::size_t>(w), stride, lanes, sums);
    if (reduce == VYR_REDUCE_SUM) {
      for (std::size_t k = 0; k < lanes; ++k) {
        out[first + k] = static_cast<double>(sums[k]);
      }
    } else {
      for (std::size_t k = 0; k < lanes; ++k) {
        out[first + k] = static_cast<double>(sums[k] / divisor);
      }
    }
  }
}

// The points of the band, row r (offset -(w - 1) / 2 + r) of sample i at
// r * n + i. Across each sample the w points are spaced as numpy.linspace
// spaces them from p - h * u to p + h * u (h = (w - 1) / 2, u the opposite of
// the normal), walked from the far end: row 0 is p + h * u. The samples are
// taken a run at a time, row by row, so that each row's loop is plain
// arithmetic over the run.
void LayBand(const CVyrProfilePath& path, int w, TVyrPhsPointList& points) {
  const unsigned int n = path.GetSampleCount();
  points.SetSize(static_cast<unsigned int>(static_cast<std::uint64_t>(n) * static_cast<unsigned int>(w)));
  TVyrPhsPoint* out = points.GetStorage();
  const TVyrPhsPoint* s = path.GetSamples().GetStorage();
  if (w == 1) {
    std::copy(s, s + n, out);
    return;
  }
  const TVyrPhsPoint* normal = path.GetNormals().GetStorage();
  const double div = static_cast<double>(w - 1);
  const double scale = static_cast<double>(w - 1);
  // x and y side by side (lo[2 i], lo[2 i + 1]), as in the points: each
  // step below is one operation on the pair.
  // Dividing by a power of two is multiplying by its reciprocal, to the
  // bit (both are the rounded quotient).
  const auto gaps = static_cast<unsigned int>(w - 1);
  const bool powerOfTwo = (gaps & (gaps - 1)) == 0;
  const double reciprocal = 1.0 / div;
  constexpr unsigned int kRun = 256;
  double lo[2 * kRun];
  double hi[2 * kRun];
  double step[2 * kRun];
  for (unsigned int first = 0; first < n; first += kRun) {
    const unsigned int m = std::min(kRun, n - first);
    const TVyrPhsPoint* sr = s + first;
    const TVyrPhsPoint* nr = normal + first;
    // A step of 0 from a span that is not (the span divided underflows)
    // takes numpy's other form below (where the span is 0 too, both forms
    // agree). Looked for only where some step is 0.
    double least = std::numeric_limits<double>::infinity();
    const auto ends = [&](auto divide) noexcept {
      for (unsigned int i = 0; i < m; ++i) {
        const double offX = scale * -nr[i].x / 2.0;
        const double offY = scale * -nr[i].y / 2.0;
        lo[2 * i] = sr[i].x - offX;
        lo[2 * i + 1] = sr[i].y - offY;
        hi[2 * i] = sr[i].x + offX;
        hi[2 * i + 1] = sr[i].y + offY;
        step[2 * i] = divide(hi[2 * i] - lo[2 * i]);
        step[2 * i + 1] = divide(hi[2 * i + 1] - lo[2 * i + 1]);
        const double ax = std::fabs(step[2 * i]);
        const double ay = std::fabs(step[2 * i + 1]);
        least = ax < least ? ax : least;
        least = ay < least ? ay : least;
      }
    };
    if (powerOfTwo) {
      ends([reciprocal](double span) noexcept { return span * reciprocal; });
    } else {
      ends([div](double span) noexcept { return span / div; });
    }
    bool underflow = false;
    for (unsigned int i = 0; least == 0.0 && !underflow && i < 2 * m; ++i) {
      underflow = step[i] == 0.0 && hi[i] != lo[i];
    }
    TVyrPhsPoint* row = out + first;
    for (unsigned int i = 0; i < m; ++i) {
      row[i].x = hi[2 * i];
      row[i].y = hi[2 * i + 1];
    }
    for (int r = 1; r < w; ++r) {
      row = out + static_cast<std::size_t>(r) * n + first;
      const auto j = static_cast<double>(w - 1 - r);
      const double part = j / div;
      for (unsigned int i = 0; i < m; ++i) {
        row[i].x = j * step[2 * i] + lo[2 * i];
        row[i].y = j * step[2 * i + 1] + lo[2 * i + 1];
      }
      for (unsigned int i = 0; underflow && i < m; ++i) {
        for (unsigned int k = 0; k < 2; ++k) {
          const double span = hi[2 * i + k] - lo[2 * i + k];
          if (step[2 * i + k] == 0.0 && span != 0.0) {
            (k == 0 ? row[i].x : row[i].y) = part * span + lo[2 * i + k];
          }
        }
      }
    }
  }
}

} // namespace

CVyrProfiler::CVyrProfiler(const CVyrImage* image) : m_pImage(image), m_pCache(std::make_unique<SCache>()) {}

CVyrProfiler::~CVyrProfiler() = default;

void CVyrProfiler::ReleaseCoefficients() noexcept {
  std::lock_guard<std::mutex> guard(m_pCache->lock);
  m_pCache->sets.clear();
}

void CVyrProfiler::SetCoefficientCacheLimit(std::uint64_t bytes) noexcept {
  std::lock_guard<std::mutex> guard(m_pCache->lock);
  m_nCacheLimit = bytes;
  m_pCache->Trim(bytes, 0, 1);
}

std::uint64_t CVyrProfiler::GetCoefficientCacheBytes() const noexcept {
  std::lock_guard<std::mutex> guard(m_pCache->lock);
  std::uint64_t bytes = 0;
  for (const SCache::SEntry& e : m_pCache->sets) {
    bytes += e.bytes;
  }
  return bytes;
}

CVyrProfiler::ERR_TYPE CVyrProfiler::Check(const SVyrProfileOptions& options) noexcept {
  return vyr::profile::CheckOptions<CVyrProfiler>(options);
}

CVyrProfiler::ERR_TYPE CVyrProfiler::Profile(const CVyrProfilePath& path, const SVyrProfileOptions& options,
                                             CVyrProfileValues* out) const {
  if (const ERR_TYPE err = Check(options); err != ERR_NONE) {
    return err;
  }
  if (m_pImage == nullptr) {
    return ERR_NO_IMAGE;
  }
  if (out == nullptr) {
    return ERR_NO_OUTPUT;
  }
  const unsigned int n = path.GetSampleCount();
  if (n == 0) {
    return ERR_EMPTY_PATH;
  }
  if (options.width > 1 && !path.HasNormals()) {
    return ERR_NO_NORMALS;
  }
  const int w = options.width;
  const std::uint64_t pointCount = static_cast<std::uint64_t>(n) * static_cast<std::uint64_t>(w);
  if (pointCount > m_nPointLimit) {
    return ERR_TOO_LARGE;
  }
  const SVyrReadOptions read{options.order, options.mode, options.cval};
  std::shared_ptr<const CVyrSplineCoefficients> spline;
  if (options.order == 3) {
    if (m_pImage->GetSplineByteSize(options.mode) > m_nCoefficientLimit) {
      return ERR_TOO_LARGE;
    }
    spline = Coefficients(read);
  }

  CVyrProfileValues result;
  SCache::SSpare spare = m_pCache->TakeSpare();
  result.m_Points = std::move(spare.points);
  LayBand(path, w, result.m_Points);
  const int channels = m_pImage->GetChannels();
  const std::size_t pointTotal = static_cast<std::size_t>(pointCount);
  const std::size_t valueTotal = pointTotal * static_cast<std::size_t>(channels);
  const bool reduced = options.reduce != VYR_REDUCE_NONE && w > 1;
  // A reduced band's taps and inside flags are a step on the way: neither
  // zeroed nor kept.
  std::unique_ptr<double[]> passingTaps;
  std::unique_ptr<std::uint8_t[]> passingInside;
  double* taps = nullptr;
  std::uint8_t* inside = nullptr;
  if (reduced) {
    passingTaps.reset(new double[valueTotal]);
    passingInside.reset(new std::uint8_t[pointTotal]);
    taps = passingTaps.get();
    inside = passingInside.get();
  } else {
    result.m_Values = std::move(spare.values);
    result.m_Values.resize(valueTotal);
    result.m_Inside = std::move(spare.inside);
    result.m_Inside.resize(pointTotal);
    taps = result.m_Values.data();
    inside = result.m_Inside.data();
  }
  if (m_pImage->GetValueSet(result.m_Points, read, taps, valueTotal, inside, pointTotal, spline.get()) !=
      CVyrImage::ERR_NONE) {
    return ERR_NO_IMAGE;
  }
  RoundTaps(options.tapType, taps, valueTotal);

  result.m_nSamples = n;
  result.m_nChannels = channels;
  result.m_nWidth = w;
  if (!reduced) {
    result.m_nRows = options.reduce == VYR_REDUCE_NONE ? w : 1;
  } else {
    result.m_nRows = 1;
    const auto ch = static_cast<std::size_t>(channels);
    const std::size_t rowValues = static_cast<std::size_t>(n) * ch;
    result.m_Values = std::move(spare.values);
    result.m_Values.resize(rowValues);
    // A sample is inside where any of its points is.
    result.m_Inside = std::move(spare.inside);
    result.m_Inside.assign(inside, inside + n);
    std::uint8_t* seen = result.m_Inside.data();
    for (int r = 1; r < w; ++r) {
      const std::uint8_t* row = inside + static_cast<std::size_t>(r) * n;
      for (unsigned int i = 0; i < n; ++i) {
        seen[i] = static_cast<std::uint8_t>(seen[i] | row[i]);
      }
    }
    // Float taps are reduced in single precision, as numpy reduces float32
    // arrays; every other type in double.
    const bool single = options.tapType == VYR_PIXEL_F32;
    if (options.reduce == VYR_REDUCE_MEAN || options.reduce == VYR_REDUCE_SUM) {
      if (single) {
        SumColumns<float>(options.reduce, taps, w, rowValues, result.m_Values.data());
      } else {
        SumColumns<double>(options.reduce, taps, w, rowValues, result.m_Values.data());
      }
    } else {
      std::vector<double> scratch(static_cast<std::size_t>(w));
      for (std::size_t k = 0; k < rowValues; ++k) {
        result.m_Values[k] = single ? Order<float>(options.reduce, taps + k, w, rowValues, scratch)
                                    : Order<double>(options.reduce, taps + k, w, rowValues, scratch);
      }
    }
  }
  SCache::SSpare replaced{std::move(out->m_Points), std::move(out->m_Values), std::move(out->m_Inside)};
  *out = std::move(result);
  m_pCache->KeepSpare(std::move(replaced));
  return ERR_NONE;
}

std::shared_ptr<const CVyrSplineCoefficients> CVyrProfiler::Coefficients(const SVyrReadOptions& read) const {
  // Made under the lock: threads that need the same set wait for one
  // computation rather than each making its own.
  std::lock_guard<std::mutex> guard(m_pCache->lock);
  auto& sets = m_pCache->sets;
  const std::uint64_t stamp = m_pImage->GetStamp();
  // Sets of an earlier state of the image are of no further use.
  sets.erase(std::remove_if(sets.begin(), sets.end(), [&](const SCache::SEntry& e) { return e.stamp != stamp; }),
             sets.end());
  for (auto e = sets.begin(); e != sets.end(); ++e) {
    if (e->spline->IsFor(*m_pImage, read)) {
      std::rotate(e, e + 1, sets.end()); // now the set used last
      return sets.back().spline;
    }
  }
  // Room first, so that the sets dropped for it are freed before the new
  // one is made (those in use by other threads live on until their reads
  // end).
  m_pCache->Trim(m_nCacheLimit, m_pImage->GetSplineByteSize(read.mode), 0);
  auto spline = std::make_shared<CVyrSplineCoefficients>();
  m_pImage->GetSplineCoefficients(read, spline.get());
  sets.push_back({stamp, static_cast<std::uint64_t>(spline->GetByteSize()), spline});
  return spline;
}

const char* CVyrProfiler::Describe(ERR_TYPE err) noexcept {
  switch (err) {
  case ERR_NONE:
  case ERR_BAD_WIDTH:
  case ERR_BAD_REDUCE:
  case ERR_BAD_ORDER:
  case ERR_BAD_MODE:
  case ERR_BAD_TAP_TYPE: return vyr::profile::DescribeCheck<CVyrProfiler>(err);
  case ERR_EMPTY_PATH: return "the path has no samples";
  case ERR_NO_NORMALS: return "the path has no normals, so it can only be read with width 1";
  case ERR_TOO_LARGE: return "the profile would take more memory than allowed";
  case ERR_NO_IMAGE: return "no image to read";
  case ERR_NO_OUTPUT: return "no result to write the profile into";
  }
  return "unknown error";
}
