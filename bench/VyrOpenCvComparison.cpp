// Times this library and OpenCV in one process, on the same points and the
// same pixels, and prints ours/theirs per case: line samples against
// cv::LineIterator (in its best form and written plainly), extraction
// against cv::remap on a 1 x N CV_32FC2 map; and the line against its own
// yardsticks (a fresh list against a kept one, plain stores of the points);
// the profile layer's band, mean across, against remap on a map of the same
// band and cv::reduce.
// OpenCV runs single-threaded (cv::setNumThreads(1)).
//
//   vyr_bench_opencv            about a minute; ratios are medians of 7 rounds
//   vyr_bench_opencv --quick    one short round per case (a smoke run)
//   vyr_bench_opencv --filter u8x1    only the cases whose name contains "u8x1"
#include "VyrBenchCache.h"
#include "VyrBenchData.h"
#include "VyrBenchScene.h"

#include "VyrLineSampling.h"

#include <vyr/VyrProfiler.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct SSettings {
  int rounds = 7;
  double seconds = 0.04; // per measurement
  std::string filter;    // only cases whose name contains it
};
SSettings g_Settings;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Nanoseconds per item of `work`, which does one unit and returns the number
// of items it handled; repeated until the time is long enough to measure.
double NsPerItem(const std::function<std::size_t()>& work) {
  using Clock = std::chrono::steady_clock;
  work(); // warm
  std::size_t items = 0;
  const auto start = Clock::now();
  double elapsed = 0.0;
  do {
    for (int i = 0; i < 4; ++i) {
      items += work();
    }
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < g_Settings.seconds);
  return elapsed * 1e9 / static_cast<double>(items);
}

struct SRow {
  std::string name;
  double ours;   // ns per item
  double theirs; // ns per item
  double ratio;  // median of the rounds' ratios
  std::string target;
  bool met;
  std::string note;
};
std::vector<SRow> g_Rows;

// Ours and theirs in turn, round after round, so that a drift of the
// machine's speed affects both; the ratio is the median of the rounds'.
void Compare(const std::string& name, const std::function<std::size_t()>& ours,
             const std::function<std::size_t()>& theirs, double limit, const std::string& note = "") {
  if (name.find(g_Settings.filter) == std::string::npos) {
    return;
  }
  std::vector<double> a;
  std::vector<double> b;
  std::vector<double> ratios;
  for (int r = 0; r < g_Settings.rounds; ++r) {
    a.push_back(NsPerItem(ours));
    b.push_back(NsPerItem(theirs));
    ratios.push_back(a.back() / b.back());
  }
  const double ratio = Median(ratios);
  char target[32];
  std::snprintf(target, sizeof target, "<= %.2f", limit);
  g_Rows.push_back({name, Median(a), Median(b), ratio, limit > 0 ? target : "-", limit <= 0 || ratio <= limit, note});
  std::printf("  %-44s %8.3f %8.3f %7.3f  %s\n", name.c_str(), Median(a), Median(b), ratio, note.c_str());
  std::fflush(stdout);
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "vyr_bench_opencv: %s\n", what.c_str());
  std::exit(1);
}

// ---- lines ----

TVyrLogPointList DiagonalOf(double samples) {
  const auto dx = static_cast<int>(std::llround(0.83 * samples));
  const auto dy = static_cast<int>(std::llround(0.55 * samples));
  return {{0, 1}, {dx, 1 + dy}};
}

CVyrImage SizeOnly(int width, int height) {
  // Only the size matters to a line's samples: nothing reads this byte.
  static std::uint8_t pixel = 0;
  CVyrImage image;
  image.Attach(&pixel, width, height, width, VYR_PIXEL_U8);
  return image;
}

// cv::LineIterator over the line, storing each position, in its best form:
// point mode (no image: positions kept as coordinates), a copy of the
// iterator kept in registers, and a list sized once and written by index.
std::size_t IterateBest(const cv::Point& a, const cv::Point& b, std::vector<cv::Point>& out) {
  // A copy whose address never escapes stays in registers (the constructed
  // iterator is kept in memory, which costs it a store-forwarding stall per
  // step with GCC 12).
  const cv::LineIterator constructed(a, b, 8);
  cv::LineIterator it = constructed;
  const auto count = static_cast<std::size_t>(it.count);
  out.resize(std::max(out.size(), count));
  cv::Point* p = out.data();
  for (std::size_t i = 0; i < count; ++i, ++it) {
    p[i] = it.pos();
  }
  return count;
}

// The same written plainly, as user code mostly is: the iterator over an
// image header (pos() then recovers the position from the pixel address),
// the points appended to a vector that is kept between calls.
std::size_t IteratePlain(const cv::Mat& image, const cv::Point& a, const cv::Point& b, std::vector<cv::Point>& out) {
  cv::LineIterator it(image, a, b, 8);
  out.clear();
  for (int i = 0; i < it.count; ++i, ++it) {
    out.push_back(it.pos());
  }
  return out.size();
}

void CompareLines() {
  std::printf("diagonal lines (ns per sample; OpenCV: cv::LineIterator producing cv::Point)\n");
  const std::string best = "OpenCV best form: LineIterator(pt1, pt2), a register copy, pos() by index";
  const std::string plain = "OpenCV plain form: LineIterator(Mat, pt1, pt2), push_back(pos())";
  for (const double samples : {1e2, 1e4, 1e5, 1e6}) {
    const TVyrLogPointList here = DiagonalOf(samples);
    TVyrLogPointList there = here;
    there[0].x += 1;
    there[1].x += 1;
    CVyrImage image = SizeOnly(there[1].x + 1, there[1].y + 1);
    CVyrRxLine line(&image, here);
    TVyrPhsPointList out;
    if (!line.GetPhysicalCoords(&out)) {
      Fail("a benchmark line has no samples");
    }
    bool moved = false;
    auto ours = [&] {
      moved = !moved;
      line.SetLogicalCoords(moved ? there : here);
      line.GetPhysicalCoords(&out);
      return static_cast<std::size_t>(out.GetSize());
    };
    auto fresh = [&] {
      moved = !moved;
      line.SetLogicalCoords(moved ? there : here);
      TVyrPhsPointList list;
      line.GetPhysicalCoords(&list);
      return static_cast<std::size_t>(list.GetSize());
    };
    const TVyrPhsPoint p0(here[0].x, here[0].y);
    const TVyrPhsPoint p1(here[1].x, here[1].y);
    const double length = vyr::line::Length(std::fabs(p1.x - p0.x) + 1.0, std::fabs(p1.y - p0.y) + 1.0);
    std::vector<TVyrPhsPoint> buffer(static_cast<std::uint32_t>(vyr::line::RoundCount(length)) + 2u);
    auto stepping = [&](vyr::line::EStepping how) {
      return [&, how] {
        return static_cast<std::size_t>(
            vyr::line::WriteSamples(p0, p1, length, buffer.data(), vyr::line::kBuiltEdition, how));
      };
    };
    std::vector<cv::Point> points;
    const cv::Point a(here[0].x, here[0].y);
    const cv::Point b(here[1].x, here[1].y);
    // Nothing reads the pixels of the header.
    const cv::Mat header(b.y + 1, b.x + 1, CV_8UC1, image.GetData());
    auto iterator = [&] { return IterateBest(a, b, points); };
    auto written = [&] { return IteratePlain(header, a, b, points); };
    const std::string n = "line 1e" + std::to_string(static_cast<int>(std::lround(std::log10(samples))));
    const bool target = samples == 1e5;
    Compare(n + ": GetPhysicalCoords after a move", ours, iterator, target ? 1.0 : 0.0, best);
    if (target) {
      Compare(n + ": GetPhysicalCoords after a move", ours, written, 0.30, plain);
    }
    Compare(n + ": into a fresh list", fresh, ours, target ? 1.5 : 0.0,
            "against GetPhysicalCoords into a kept list (ours)");
    Compare(n + ": the line's stepping alone", stepping(vyr::line::EStepping::Segmented), iterator, 0.0, best);
    if (target) {
      Compare(n + ": serial stepping (the plain rule)", stepping(vyr::line::EStepping::Serial), iterator, 0.0, best);
    }
  }
}

// The machine's write speed for 1e7 samples: plain stores of x and y into
// lists of the same 24-byte points.
void CompareMemoryWrites() {
  if (std::string("line 1e7").find(g_Settings.filter) == std::string::npos) {
    return;
  }
  std::printf("line of 1e7 samples against writing memory (ns per sample)\n");
  const TVyrLogPointList here = DiagonalOf(1e7);
  const TVyrPhsPoint p0(here[0].x, here[0].y);
  const TVyrPhsPoint p1(here[1].x, here[1].y);
  const double length = vyr::line::Length(std::fabs(p1.x - p0.x) + 1.0, std::fabs(p1.y - p0.y) + 1.0);
  TVyrPhsPointList list;
  list.SetSize(static_cast<std::uint32_t>(vyr::line::RoundCount(length)) + 2u);
  TVyrPhsPointList second;
  second.SetSize(list.GetSize());
  const unsigned int count = list.GetSize() - 2;
  auto stepping = [&] { return static_cast<std::size_t>(vyr::line::WriteSamples(p0, p1, length, list.GetStorage())); };
  double v = 0.0;
  auto storeInto = [&](TVyrPhsPointList& into) {
    TVyrPhsPoint* p = into.GetStorage();
    for (unsigned int i = 0; i < count; ++i) {
      p[i].x = v;
      p[i].y = v;
    }
  };
  auto stores = [&] {
    v += 1.0;
    storeInto(list);
    return static_cast<std::size_t>(count);
  };
  // What GetPhysicalCoords writes at the least: the region's list and the
  // caller's, 48 bytes a sample.
  auto storesTwice = [&] {
    v += 1.0;
    storeInto(list);
    storeInto(second);
    return static_cast<std::size_t>(count);
  };
  CVyrImage image = SizeOnly(here[1].x + 1, here[1].y + 1);
  CVyrRxLine line(&image, here);
  TVyrPhsPointList out;
  auto full = [&] {
    line.SetLogicalCoords(here);
    line.GetPhysicalCoords(&out);
    return static_cast<std::size_t>(out.GetSize());
  };
  Compare("line 1e7: the line's stepping alone", stepping, stores, 1.1,
          "against plain stores of x and y into the same list of 24-byte points");
  Compare("line 1e7: GetPhysicalCoords", full, storesTwice, 1.5,
          "against plain stores of x and y into two lists of 24-byte points (48 bytes a sample)");
}

// ---- circle ----

void MeasureCircle() {
  if (std::string("circle").find(g_Settings.filter) == std::string::npos) {
    return;
  }
  std::printf("circle of radius 1000 (ns per sample)\n");
  CVyrImage image;
  image.Create(16, 16, VYR_PIXEL_U8);
  const TVyrLogPointList here{{5000, 5000}, {6000, 5000}};
  const TVyrLogPointList there{{5001, 5000}, {6001, 5000}};
  CVyrRxArc circle(&image, here);
  TVyrPhsPointList out;
  circle.GetPhysicalCoords(&out);
  CVyrCircleCalc calc;
  calc.Set2CirclePts(here);
  double worst = 0.0;
  const unsigned int n = out.GetSize();
  for (unsigned int k = 0; k < n; ++k) {
    const double theta = calc.GetStartAngle() + calc.GetSweep() * (k / static_cast<double>(n));
    const double ex = calc.GetCentreX() + calc.GetRadius() * std::cos(theta);
    const double ey = calc.GetCentreY() + calc.GetRadius() * std::sin(theta);
    worst = std::max(worst, std::hypot(out.GetStorage()[k].x - ex, out.GetStorage()[k].y - ey));
  }
  bool moved = false;
  auto ours = [&] {
    moved = !moved;
    circle.SetLogicalCoords(moved ? there : here);
    circle.GetPhysicalCoords(&out);
    return static_cast<std::size_t>(out.GetSize());
  };
  // The yardstick: one cosine and one sine per sample, into a list kept.
  std::vector<TVyrPhsPoint> direct(n);
  auto sines = [&] {
    const double step = calc.GetSweep() / n;
    for (unsigned int k = 0; k < n; ++k) {
      const double theta = calc.GetStartAngle() + k * step;
      direct[k].x = calc.GetCentreX() + calc.GetRadius() * std::cos(theta);
      direct[k].y = calc.GetCentreY() + calc.GetRadius() * std::sin(theta);
    }
    return static_cast<std::size_t>(n);
  };
  std::vector<double> times;
  std::vector<double> ratios;
  for (int r = 0; r < g_Settings.rounds; ++r) {
    times.push_back(NsPerItem(ours));
    ratios.push_back(times.back() / NsPerItem(sines));
  }
  const double ns = Median(times);
  char note[96];
  std::snprintf(note, sizeof note, "largest error %.1e px; ours / one cos and sin per sample: %.2f", worst,
                Median(ratios));
  g_Rows.push_back(
      {"circle r = 1000: GetPhysicalCoords", ns, 0.0, 0.0, "<= 4 ns, 1e-9 px", ns <= 4.0 && worst <= 1e-9, note});
  std::printf("  %-44s %8.3f  (%s)\n", "circle r = 1000", ns, note);
}

// ---- extraction ----

int CvType(EVyrPixelType type, int channels) {
  return CV_MAKETYPE(type == VYR_PIXEL_U8 ? CV_8U : type == VYR_PIXEL_U16 ? CV_16U : CV_32F, channels);
}

// The points as remap's map: 1 x N CV_32FC2, cut into chunks of fewer than
// 32767 columns.
std::vector<cv::Mat> MapsOf(const TVyrPhsPointList& points) {
  constexpr unsigned int kChunk = 16384;
  std::vector<cv::Mat> maps;
  for (unsigned int first = 0; first < points.GetSize(); first += kChunk) {
    const unsigned int n = std::min(kChunk, points.GetSize() - first);
    cv::Mat map(1, static_cast<int>(n), CV_32FC2);
    auto* xy = map.ptr<float>(0);
    for (unsigned int i = 0; i < n; ++i) {
      xy[2 * i] = static_cast<float>(points.GetStorage()[first + i].x);
      xy[2 * i + 1] = static_cast<float>(points.GetStorage()[first + i].y);
    }
    maps.push_back(map);
  }
  return maps;
}

void CompareExtraction() {
  const SVyrCacheSize& llc = LastLevelCache();
  std::printf("extraction (ns per point; OpenCV: cv::remap, 1 x N CV_32FC2 map); in cache: 4096 x 4096;\n"
              "out of cache: images of 4 x and pools reading at least 2 x the last-level cache of %.1f MiB (%s)\n",
              static_cast<double>(llc.bytes) / (1 << 20), llc.source.c_str());
  std::printf("  %-44s %8s %8s %7s\n", "case", "ours", "OpenCV", "ratio");
  const EVyrPixelType types[] = {VYR_PIXEL_U8, VYR_PIXEL_U16, VYR_PIXEL_F32};
  for (const EVyrPixelType type : types) {
    for (const int channels : {1, 3}) {
      for (const EVyrCache cache : {EVyrCache::Cache, EVyrCache::Memory}) {
        const std::string format = std::string(TypeName(type)) + "x" + std::to_string(channels);
        if ((format + " nearest " + SceneName(EVyrPath::Line, cache)).find(g_Settings.filter) == std::string::npos &&
            (format + " bilinear " + SceneName(EVyrPath::Line, cache)).find(g_Settings.filter) == std::string::npos &&
            (format + " nearest " + SceneName(EVyrPath::Scattered, cache)).find(g_Settings.filter) ==
                std::string::npos &&
            (format + " bilinear " + SceneName(EVyrPath::Scattered, cache)).find(g_Settings.filter) ==
                std::string::npos) {
          continue;
        }
        CVyrImage& image = BenchImage(type, channels, cache);
        const cv::Mat src(image.GetHeight(), image.GetWidth(), CvType(type, channels), image.GetData(),
                          static_cast<std::size_t>(image.GetStride()));
        for (const EVyrPath path : {EVyrPath::Line, EVyrPath::Scattered}) {
          const SVyrScene& scene = BenchScene(path, cache, image);
          if (cache == EVyrCache::Memory) {
            std::printf("  (%s %s: %d x %d image of %.0f MiB, %zu sets of %zu points, reading %.0f MiB of lines)\n",
                        format.c_str(), scene.name.c_str(), image.GetWidth(), image.GetHeight(),
                        static_cast<double>(image.GetStride()) * image.GetHeight() / (1 << 20), scene.sets.size(),
                        scene.pointsPerSet, static_cast<double>(scene.pixelBytesRead) / (1 << 20));
          }
          std::vector<std::vector<cv::Mat>> maps;
          std::vector<std::vector<cv::Mat>> outs;
          for (const TVyrPhsPointList& set : scene.sets) {
            maps.push_back(MapsOf(set));
            outs.emplace_back(maps.back().size());
          }
          for (const bool bilinear : {false, true}) {
            const std::string name = format + " " + (bilinear ? "bilinear " : "nearest ") + scene.name;
            if (name.find(g_Settings.filter) == std::string::npos) {
              continue;
            }
            const int interpolation = bilinear ? cv::INTER_LINEAR : cv::INTER_NEAREST;
            CVyrImage profile;
            // Check ours against the rule, and see how far remap's values lie
            // from the exact ones.
            double largest = 0.0;
            CVyrImage exact;
            exact.SetEmpty(VYR_PIXEL_F64, channels);
            for (std::size_t i = 0; i < scene.sets.size(); i += 16) {
              if (image.GetPixelSet(scene.sets[i], &profile, bilinear) != CVyrImage::ERR_NONE ||
                  CountMismatches(image, scene.sets[i], profile, bilinear, 3) != 0) {
                Fail("extraction differs from the rule: " + scene.name);
              }
              image.GetPixelSet(scene.sets[i], &exact, bilinear);
              int column = 0;
              for (std::size_t m = 0; m < maps[i].size(); ++m) {
                cv::Mat theirs;
                cv::remap(src, theirs, maps[i][m], cv::noArray(), interpolation, cv::BORDER_REPLICATE);
                cv::Mat values;
                theirs.convertTo(values, CV_64F);
                for (int x = 0; x < values.cols; ++x, ++column) {
                  for (int c = 0; c < channels; ++c) {
                    largest = std::max(
                        largest, std::fabs(values.ptr<double>(0)[x * channels + c] - exact.GetValue(column, 0, c)));
                  }
                }
              }
            }
            std::size_t next = 0;
            auto ours = [&] {
              const TVyrPhsPointList& set = scene.sets[next];
              image.GetPixelSet(set, &profile, bilinear);
              next = next + 1 == scene.sets.size() ? 0 : next + 1;
              return static_cast<std::size_t>(set.GetSize());
            };
            std::size_t theirNext = 0;
            auto theirs = [&] {
              std::size_t n = 0;
              for (std::size_t m = 0; m < maps[theirNext].size(); ++m) {
                cv::remap(src, outs[theirNext][m], maps[theirNext][m], cv::noArray(), interpolation,
                          cv::BORDER_REPLICATE);
                n += static_cast<std::size_t>(maps[theirNext][m].cols);
              }
              theirNext = theirNext + 1 == scene.sets.size() ? 0 : theirNext + 1;
              return n;
            };
            const bool inCache = cache == EVyrCache::Cache;
            const double limit = bilinear ? (inCache ? 1.0 : 0.9) : (inCache ? 1.0 : 0.75);
            char note[64] = "";
            std::snprintf(note, sizeof note, "remap differs from the exact value by up to %.2g", largest);
            Compare(name, ours, theirs, limit, bilinear ? note : "");
          }
        }
      }
    }
  }
}

// ---- the profile layer ----

// The band's points as remap's map, laid as the profiler lays them (row r
// at offset (w - 1) / 2 - r along the normal), in float: w x n CV_32FC2.
void BandMap(const CVyrProfilePath& path, int w, cv::Mat& map) {
  const unsigned int n = path.GetSampleCount();
  map.create(w, static_cast<int>(n), CV_32FC2);
  const TVyrPhsPoint* s = path.GetSamples().GetStorage();
  const TVyrPhsPoint* u = path.GetNormals().GetStorage();
  const float h = static_cast<float>(w - 1) / 2.0f;
  for (int r = 0; r < w; ++r) {
    auto* xy = map.ptr<float>(r);
    const float t = h - static_cast<float>(r);
    for (unsigned int i = 0; i < n; ++i) {
      xy[2 * i] = static_cast<float>(s[i].x) - t * static_cast<float>(u[i].x);
      xy[2 * i + 1] = static_cast<float>(s[i].y) - t * static_cast<float>(u[i].y);
    }
  }
}

// A band of width 5 along a 1,000-sample line on the 4096 x 4096 u8 image,
// reflect mode, the mean across: ours (cubic from the coefficients the
// profiler keeps) against building the band's map, remap (BORDER_REFLECT)
// and cv::reduce to the mean, per sample.
void CompareProfiles() {
  if (std::string("profile width 5").find(g_Settings.filter) == std::string::npos) {
    return;
  }
  std::printf("profile layer (ns per sample; OpenCV: the band's map built, cv::remap, cv::reduce)\n");
  const CVyrImage& image = BenchImage(VYR_PIXEL_U8, 1);
  const cv::Mat src(image.GetHeight(), image.GetWidth(), CV_8UC1, const_cast<void*>(image.GetData()),
                    static_cast<std::size_t>(image.GetStride()));
  CVyrProfilePath path;
  // 1,000 samples at an angle (945^2 + 324^2 = 999^2), as bench/VyrProfileBench.cpp.
  if (path.SetLine(1000.25, 1200.75, 1945.25, 1524.75) != CVyrProfilePath::ERR_NONE || path.GetSampleCount() != 1000) {
    Fail("the profile's line has not 1,000 samples");
  }
  const int w = 5;
  CVyrProfiler profiler(&image);
  for (const int order : {1, 3}) {
    SVyrProfileOptions options;
    options.width = w;
    options.order = order;
    options.mode = VYR_BORDER_REFLECT;
    CVyrProfileValues ours;
    if (profiler.Profile(path, options, &ours) != CVyrProfiler::ERR_NONE) {
      Fail("the profile failed");
    }
    const int interpolation = order == 1 ? cv::INTER_LINEAR : cv::INTER_CUBIC;
    cv::Mat map;
    cv::Mat band;
    cv::Mat mean;
    auto theirs = [&] {
      BandMap(path, w, map);
      cv::remap(src, band, map, cv::noArray(), interpolation, cv::BORDER_REFLECT);
      cv::reduce(band, mean, 0, cv::REDUCE_AVG, CV_64F);
      return static_cast<std::size_t>(mean.cols);
    };
    theirs();
    double largest = 0.0;
    for (int i = 0; i < mean.cols; ++i) {
      largest = std::max(largest, std::fabs(mean.at<double>(0, i) - ours.GetValue(0, static_cast<unsigned int>(i))));
    }
    auto mine = [&] {
      profiler.Profile(path, options, &ours);
      return static_cast<std::size_t>(ours.GetSampleCount());
    };
    char note[96];
    std::snprintf(note, sizeof note, "%s; OpenCV's mean differs from ours by up to %.2g",
                  order == 1 ? "remap INTER_LINEAR" : "remap INTER_CUBIC (no prefilter)", largest);
    Compare(std::string("profile width 5 x 1000: ") + (order == 1 ? "linear" : "cubic, coefficients kept"), mine,
            theirs, 1.0, note);
  }
}

void PrintTable() {
  std::printf("\n| case | ours (ns) | against (ns) | ratio | target | met | against what |\n"
              "|---|---:|---:|---:|---|---|---|\n");
  for (const SRow& row : g_Rows) {
    char theirs[32] = "-";
    char ratio[32] = "-";
    if (row.theirs > 0.0) {
      std::snprintf(theirs, sizeof theirs, "%.2f", row.theirs);
      std::snprintf(ratio, sizeof ratio, "%.2f", row.ratio);
    }
    std::printf("| %s | %.2f | %s | %s | %s | %s | %s |\n", row.name.c_str(), row.ours, theirs, ratio,
                row.target.c_str(), row.target == "-" ? "" : (row.met ? "yes" : "**no**"), row.note.c_str());
  }
}

} // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) {
      g_Settings.rounds = 1;
      g_Settings.seconds = 0.0;
    } else if (std::strcmp(argv[i], "--filter") == 0 && i + 1 < argc) {
      g_Settings.filter = argv[++i];
    } else {
      std::fprintf(stderr, "usage: vyr_bench_opencv [--quick] [--filter TEXT]\n");
      return 2;
    }
  }
  const int threads = 1;
  cv::setNumThreads(threads); // OpenCV runs its functions sequentially
  std::printf("OpenCV %s: cv::setNumThreads(%d), cv::getNumThreads() = %d, %d processors\n", CV_VERSION, threads,
              cv::getNumThreads(), cv::getNumberOfCPUs());
  CompareLines();
  CompareMemoryWrites();
  MeasureCircle();
  CompareProfiles();
  CompareExtraction();
  PrintTable();
  return 0;
}
