// vyrdigest: a digest of the samples of a fixed set of lines, circles and arcs,
// compared between builds and platforms.
//
//   vyrdigest                  write the digest to standard output
//   vyrdigest --write FILE     write it to FILE
//   vyrdigest --check FILE     compare with FILE; exit 1 on a difference
//   vyrdigest --dump INDEX     print curve INDEX's samples and values bit by bit
//
// The curves come from a generator of our own, seeded once, with integer
// arithmetic only, so every platform draws the same points. Each curve is
// sampled by its region (CVyrRxLine, CVyrRxArc with two points: a circle,
// with three: an arc), asked for its bounding rectangle, and read at its
// samples from fixed images, by nearest pixel and bilinearly, through every
// point kernel (8-bit one and three channels, float, and exact doubles from
// 16-bit). Two hashes are kept per curve: the geometry (whether it has
// samples, their count and bit patterns, the rectangle) and the values read.
// The file holds both for every curve, so a difference names the first curve
// that differs and which half of it.
#include <vyr/VyrImage.h>
#include <vyr/VyrRxArc.h>
#include <vyr/VyrRxLine.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kLines = 1200;
constexpr int kCircles = 900;
constexpr int kArcs = 900;
constexpr int kCurves = kLines + kCircles + kArcs;
constexpr std::uint64_t kSeed = 0x5eed0f5a3b1e5ull;
constexpr const char* kFormat = "vyrdigest 1";

// SplitMix64: the state steps by a constant and the output is the state
// mixed. Defined here, so no library's choice enters.
class CRandom {
public:
  explicit CRandom(std::uint64_t seed) noexcept : m_nState(seed) {}
  std::uint64_t Next() noexcept {
    m_nState += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = m_nState;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  /// An integer in [lo, hi] (the slight bias of the remainder does not matter here).
  int Between(int lo, int hi) noexcept {
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    return static_cast<int>(lo + static_cast<std::int64_t>(Next() % span));
  }
  /// A magnitude of every order: 2^e to 2^(e+1) - 1 with e uniform in [0, maxExp].
  int Size(int maxExp) noexcept {
    const int e = Between(0, maxExp);
    return Between(1 << e, (2 << e) - 1);
  }
  /// A signed magnitude: the sign drawn first, then Size(maxExp).
  int Signed(int maxExp) noexcept {
    const int sign = (Next() & 1) != 0 ? 1 : -1;
    return sign * Size(maxExp);
  }
  /// A point whose x is drawn before its y. (The order in which a call's
  /// arguments are evaluated differs between compilers: never draw two
  /// numbers in one expression.)
  TVyrLogPoint Point(int xlo, int xhi, int ylo, int yhi) noexcept {
    const int x = Between(xlo, xhi);
    const int y = Between(ylo, yhi);
    return {x, y};
  }

private:
  std::uint64_t m_nState;
};

// Words fed one at a time through the 64-bit finaliser of MurmurHash3: every
// bit of every word reaches every bit of the result.
class CHash {
public:
  void Add(std::uint64_t word) noexcept {
    std::uint64_t h = m_nValue ^ word;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    m_nValue = h + 0x9e3779b97f4a7c15ull;
  }
  void Add(double value) noexcept { Add(std::bit_cast<std::uint64_t>(value)); }
  void Add(std::int64_t value) noexcept { Add(static_cast<std::uint64_t>(value)); }
  std::uint64_t Value() const noexcept { return m_nValue; }

private:
  std::uint64_t m_nValue = 0x6a09e667f3bcc908ull;
};

enum class EKind { Line, Circle, Arc };

struct SCurve {
  EKind kind;
  std::vector<TVyrLogPoint> points;
};

struct SResult {
  std::uint64_t geometry = 0;
  std::uint64_t values = 0;
};

// An upper bound of the length of the arc from p0 through p1 to p2, 0 when
// the points make no arc. The arithmetic is IEEE (+, -, *, /, sqrt, all
// correctly rounded), so every platform keeps and redraws the same arcs.
double ArcLengthBound(TVyrLogPoint p0, TVyrLogPoint p1, TVyrLogPoint p2) {
  const std::int64_t ax = p0.x - p1.x, ay = p0.y - p1.y, bx = p2.x - p1.x, by = p2.y - p1.y;
  const std::int64_t cross = ax * by - ay * bx;
  if (cross == 0) {
    return 0.0;
  }
  const double cx = static_cast<double>(p2.x - p0.x), cy = static_cast<double>(p2.y - p0.y);
  const double chord = std::sqrt(cx * cx + cy * cy);
  if (ax * bx + ay * by < 0) {
    return 1.6 * chord; // an obtuse angle at point 1: less than half the circle, at most pi / 2 chords
  }
  const double a = std::sqrt(static_cast<double>(ax * ax + ay * ay));
  const double b = std::sqrt(static_cast<double>(bx * bx + by * by));
  const double radius = a * b * chord / (2.0 * std::abs(static_cast<double>(cross)));
  return 6.3 * radius;
}

// The curves, all drawn from one generator in one order.
std::vector<SCurve> MakeCurves() {
  CRandom rng(kSeed);
  std::vector<SCurve> curves;
  curves.reserve(kCurves);
  for (int i = 0; i < kLines; ++i) {
    const TVyrLogPoint p0 = rng.Point(0, kWidth - 1, 0, kHeight - 1);
    const int x0 = p0.x;
    const int y0 = p0.y;
    const int dx = rng.Signed(9);
    const int dy = rng.Signed(9);
    int x1 = x0 + dx;
    int y1 = y0 + dy;
    switch (rng.Between(0, 7)) {
    case 0: x1 = x0, y1 = y0; break;                         // one point
    case 1: x1 = std::clamp(x1, 0, kWidth), y1 = y0; break;  // horizontal, up to x = width
    case 2: x1 = x0, y1 = std::clamp(y1, 0, kHeight); break; // vertical, up to y = height
    case 3: x1 = x0 + dx, y1 = y0 + dx; break;               // 45 degrees, possibly leaving the image
    case 4: break;                                           // any direction, possibly leaving the image
    default: x1 = std::clamp(x1, 0, kWidth - 1), y1 = std::clamp(y1, 0, kHeight - 1); break; // inside
    }
    curves.push_back({EKind::Line, {{x0, y0}, {x1, y1}}});
  }
  // Centres around and beyond the image, radii of every order, one curve in
  // 64 large.
  const auto centre = [&rng]() { return rng.Point(-kWidth / 2, 3 * kWidth / 2, -kHeight / 2, 3 * kHeight / 2); };
  const auto offset = [&rng](bool large) { return rng.Signed(large ? 12 : 9); };
  const auto shift = [&rng](TVyrLogPoint p, bool large) {
    const int dx = rng.Signed(large ? 12 : 9);
    const int dy = rng.Signed(large ? 12 : 9);
    return TVyrLogPoint(p.x + dx, p.y + dy);
  };
  for (int i = 0; i < kCircles; ++i) {
    const TVyrLogPoint c = centre();
    const bool large = rng.Between(0, 63) == 0;
    const int dx = rng.Between(0, 3) == 0 ? 0 : offset(large);
    const int dy = rng.Between(0, 3) == 0 ? 0 : offset(large);
    curves.push_back({EKind::Circle, {c, {c.x + dx, c.y + dy}}});
  }
  for (int i = 0; i < kArcs; ++i) {
    const bool large = rng.Between(0, 63) == 0;
    const int shape = rng.Between(0, 3);
    TVyrLogPoint p0, p1, p2;
    do {
      p0 = centre();
      p2 = shift(p0, large);
      switch (shape) {
      case 0: // almost straight: point 1 a pixel or two off the middle of the chord
        p1 = rng.Point(-2, 2, -2, 2);
        p1 = {(p0.x + p2.x) / 2 + p1.x, (p0.y + p2.y) / 2 + p1.y};
        break;
      case 1: // almost the full circle: point 2 moves next to point 0
        p1 = p2;
        p2 = rng.Point(-2, 2, -2, 2);
        p2 = {p0.x + p2.x, p0.y + p2.y};
        break;
      default: // any three points
        p1 = shift(p0, large);
        break;
      }
    } while (ArcLengthBound(p0, p1, p2) > (large ? 2.0e5 : 1.2e4));
    curves.push_back({EKind::Arc, {p0, p1, p2}});
  }
  return curves;
}

// The images the curves are read from: ramps with noise in their low bits,
// or noise alone, so that neighbouring pixels differ and a shifted tap or
// weight shows.
struct SImages {
  CVyrImage u8;
  CVyrImage u8x3;
  CVyrImage f32;
  CVyrImage u16;
};

void MakeImages(SImages& images) {
  if (images.u8.Create(kWidth, kHeight, VYR_PIXEL_U8) != CVyrImage::ERR_NONE ||
      images.u8x3.Create(kWidth, kHeight, VYR_PIXEL_U8, 3) != CVyrImage::ERR_NONE ||
      images.f32.Create(kWidth, kHeight, VYR_PIXEL_F32) != CVyrImage::ERR_NONE ||
      images.u16.Create(kWidth, kHeight, VYR_PIXEL_U16) != CVyrImage::ERR_NONE) {
    std::cerr << "vyrdigest: cannot create the images\n";
    std::exit(2);
  }
  CRandom rng(kSeed ^ 0xff);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const std::uint64_t r = rng.Next();
      images.u8.SetValue(x, y, static_cast<double>(((x + 2 * y) & 0xff) ^ (r & 0x0f)));
      for (int c = 0; c < 3; ++c) {
        images.u8x3.SetValue(x, y, static_cast<double>((r >> (8 + 8 * c)) & 0xff), c);
      }
      // Floats with a full mantissa: 1000 y + x plus a fraction in [0, 1).
      images.f32.SetValue(x, y, 1000.0 * y + x + static_cast<double>(r >> 40) / 16777216.0);
      images.u16.SetValue(x, y, static_cast<double>((r >> 32) & 0xffff));
    }
  }
}

void AddImage(CHash& hash, const CVyrImage& image) {
  hash.Add(static_cast<std::int64_t>(image.GetWidth()));
  hash.Add(static_cast<std::int64_t>(image.GetHeight()));
  hash.Add(static_cast<std::int64_t>(image.GetChannels()));
  hash.Add(static_cast<std::int64_t>(image.GetPixelType()));
  for (int x = 0; x < image.GetWidth(); ++x) {
    for (int c = 0; c < image.GetChannels(); ++c) {
      hash.Add(image.GetValue(x, 0, c));
    }
  }
}

void Read(CHash& hash, const CVyrImage& image, const TVyrPhsPointList& samples, EVyrPixelType type, bool bilinear) {
  CVyrImage out;
  if (type != VYR_PIXEL_NONE) {
    out.SetEmpty(type, image.GetChannels());
  }
  hash.Add(static_cast<std::int64_t>(image.GetPixelSet(samples, &out, bilinear)));
  AddImage(hash, out);
}

// What the region gives: its rectangle, its samples, and its own extraction
// from the 8-bit image by nearest pixel and bilinearly.
struct SSampled {
  bool sampled = false;
  TVyrPhsPointList samples;
  RECT rect{};
  bool extracted[2] = {false, false};
  CVyrImage profile[2];
};

void SampleRegion(CVyrRxUnidim& region, SSampled& s) {
  region.GetBoundingRect(&s.rect);
  s.sampled = region.GetPhysicalCoords(&s.samples);
  for (int bilinear = 0; bilinear < 2; ++bilinear) {
    s.extracted[bilinear] = region.ExtractImg(&s.profile[bilinear], bilinear != 0);
  }
}

SSampled Sample(SImages& images, const SCurve& curve) {
  TVyrLogPointList points;
  for (const TVyrLogPoint& p : curve.points) {
    points.Add(p);
  }
  SSampled s;
  if (curve.kind == EKind::Line) {
    CVyrRxLine line(&images.u8, points);
    SampleRegion(line, s);
  } else {
    CVyrRxArc arc(&images.u8, points);
    SampleRegion(arc, s);
  }
  return s;
}

SResult Digest(SImages& images, const SCurve& curve) {
  const SSampled s = Sample(images, curve);
  CHash geometry;
  geometry.Add(static_cast<std::int64_t>(s.sampled));
  geometry.Add(static_cast<std::int64_t>(s.samples.GetSize()));
  for (const TVyrPhsPoint& p : s.samples) {
    geometry.Add(p.x);
    geometry.Add(p.y);
  }
  geometry.Add(static_cast<std::int64_t>(s.rect.left));
  geometry.Add(static_cast<std::int64_t>(s.rect.top));
  geometry.Add(static_cast<std::int64_t>(s.rect.right));
  geometry.Add(static_cast<std::int64_t>(s.rect.bottom));

  CHash values;
  for (int bilinear = 0; bilinear < 2; ++bilinear) {
    values.Add(static_cast<std::int64_t>(s.extracted[bilinear]));
    AddImage(values, s.profile[bilinear]);
  }
  if (s.sampled) {
    Read(values, images.f32, s.samples, VYR_PIXEL_NONE, false);
    Read(values, images.f32, s.samples, VYR_PIXEL_NONE, true);
    Read(values, images.u8x3, s.samples, VYR_PIXEL_NONE, true);
    Read(values, images.u16, s.samples, VYR_PIXEL_F64, true);
  }
  return {geometry.Value(), values.Value()};
}

const char* KindName(EKind kind) {
  switch (kind) {
  case EKind::Line: return "line";
  case EKind::Circle: return "circle";
  default: return "arc";
  }
}

std::string Describe(int index, const SCurve& curve) {
  std::ostringstream os;
  os << "curve " << index << ", " << KindName(curve.kind);
  for (const TVyrLogPoint& p : curve.points) {
    os << " (" << p.x << ", " << p.y << ")";
  }
  return os.str();
}

std::string Hex(std::uint64_t v) {
  char text[17];
  for (int i = 15; i >= 0; --i) {
    text[i] = "0123456789abcdef"[v & 0xf];
    v >>= 4;
  }
  text[16] = '\0';
  return text;
}

void Write(std::ostream& os, const std::vector<SResult>& results) {
  os << "# " << kFormat << ": per curve its index, the hash of its geometry (samples, bounding rectangle)\n"
     << "# and the hash of the values read along it. Made by tests/digest/VyrDigest.cpp.\n"
     << "curves " << results.size() << "\n";
  for (std::size_t i = 0; i < results.size(); ++i) {
    os << i << " " << Hex(results[i].geometry) << " " << Hex(results[i].values) << "\n";
  }
}

// Reads a digest file; false with a message naming the file and line when it
// is not one.
bool Load(const std::string& path, std::vector<SResult>& results) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << "vyrdigest: cannot read " << path << "\n";
    return false;
  }
  std::string line;
  int number = 0;
  std::size_t count = 0;
  bool haveCount = false;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    if (!haveCount) {
      std::string word;
      if (!(fields >> word >> count) || word != "curves") {
        std::cerr << "vyrdigest: " << path << ":" << number << ": expected \"curves N\"\n";
        return false;
      }
      haveCount = true;
      continue;
    }
    std::size_t index = 0;
    std::string g;
    std::string v;
    if (!(fields >> index >> g >> v) || index != results.size() || g.size() != 16 || v.size() != 16) {
      std::cerr << "vyrdigest: " << path << ":" << number << ": expected \"" << results.size()
                << " <16 hex digits> <16 hex digits>\"\n";
      return false;
    }
    results.push_back({std::strtoull(g.c_str(), nullptr, 16), std::strtoull(v.c_str(), nullptr, 16)});
  }
  if (!haveCount || results.size() != count) {
    std::cerr << "vyrdigest: " << path << ": holds " << results.size() << " curves, not the " << count
              << " it announces\n";
    return false;
  }
  return true;
}

int Check(const std::string& path, const std::vector<SCurve>& curves, const std::vector<SResult>& results) {
  std::vector<SResult> expected;
  if (!Load(path, expected)) {
    return 2;
  }
  if (expected.size() != results.size()) {
    std::cout << "vyrdigest: " << path << " holds " << expected.size() << " curves, this program makes "
              << results.size() << ": regenerate it\n";
    return 1;
  }
  int differ[3] = {0, 0, 0};
  int shown = 0;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const bool geometry = results[i].geometry != expected[i].geometry;
    const bool values = results[i].values != expected[i].values;
    if (!geometry && !values) {
      continue;
    }
    ++differ[static_cast<int>(curves[i].kind)];
    if (shown++ < 10) {
      std::cout << (shown == 1 ? "first differing " : "differing ") << Describe(static_cast<int>(i), curves[i]) << ": "
                << (geometry ? "samples or rectangle differ" : "samples agree, values read differ") << "\n";
    }
  }
  const int total = differ[0] + differ[1] + differ[2];
  if (total == 0) {
    std::cout << "vyrdigest: all " << results.size() << " curves agree with " << path << "\n";
    return 0;
  }
  std::cout << "vyrdigest: " << total << " of " << results.size() << " curves differ from " << path << " (lines "
            << differ[0] << " of " << kLines << ", circles " << differ[1] << " of " << kCircles << ", arcs "
            << differ[2] << " of " << kArcs << ")\n";
  return 1;
}

int Dump(SImages& images, const std::vector<SCurve>& curves, const std::string& arg) {
  char* end = nullptr;
  const long index = std::strtol(arg.c_str(), &end, 10);
  if (end == arg.c_str() || *end != '\0' || index < 0 || index >= kCurves) {
    std::cerr << "vyrdigest: --dump: " << arg << " is not a curve index (0 to " << kCurves - 1 << ")\n";
    return 2;
  }
  const SCurve& curve = curves[static_cast<std::size_t>(index)];
  const SSampled s = Sample(images, curve);
  std::cout << Describe(static_cast<int>(index), curve) << ": " << (s.sampled ? "sampled" : "no samples") << ", "
            << s.samples.GetSize() << " samples, rectangle " << s.rect.left << " " << s.rect.top << " " << s.rect.right
            << " " << s.rect.bottom << "\n";
  std::cout.precision(17);
  CVyrImage exact;
  exact.SetEmpty(VYR_PIXEL_F64);
  images.u16.GetPixelSet(s.samples, &exact, true);
  for (unsigned int k = 0; k < s.samples.GetSize(); ++k) {
    const TVyrPhsPoint& p = s.samples[k];
    std::cout << k << " " << Hex(std::bit_cast<std::uint64_t>(p.x)) << " " << Hex(std::bit_cast<std::uint64_t>(p.y))
              << " " << p.x << " " << p.y << " "
              << Hex(std::bit_cast<std::uint64_t>(exact.GetValue(static_cast<int>(k), 0))) << "\n";
  }
  return 0;
}

int Usage() {
  std::cerr << "usage: vyrdigest [--write FILE | --check FILE | --dump INDEX]\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc > 3 || (argc == 2) || (argc == 3 && mode != "--write" && mode != "--check" && mode != "--dump")) {
    return Usage();
  }
  const std::vector<SCurve> curves = MakeCurves();
  SImages images;
  MakeImages(images);
  if (mode == "--dump") {
    return Dump(images, curves, argv[2]);
  }

  std::vector<SResult> results;
  results.reserve(curves.size());
  for (const SCurve& curve : curves) {
    results.push_back(Digest(images, curve));
  }
  if (mode == "--check") {
    return Check(argv[2], curves, results);
  }
  if (mode == "--write") {
    // Made in memory first: a failed write removes the file rather than leave part of it.
    std::ostringstream text;
    Write(text, results);
    std::ofstream out(argv[2], std::ios::binary);
    out << text.str();
    out.close();
    if (!out) {
      std::remove(argv[2]);
      std::cerr << "vyrdigest: cannot write " << argv[2] << "\n";
      return 2;
    }
    return 0;
  }
  Write(std::cout, results);
  return 0;
}
