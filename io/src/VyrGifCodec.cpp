#include "VyrGifCodec.h"

#include "VyrDeclaredSize.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Owns one open GIF file.
class CGifHandle {
public:
  // A failed open leaves m_pGif null; its code is kept in m_nOpenError, since there is then no
  // GifFileType to ask.
  explicit CGifHandle(const std::string& path) noexcept : m_nOpenError(0) {
    m_pGif = DGifOpenFileName(path.c_str(), &m_nOpenError);
  }
  CGifHandle(const CGifHandle&) = delete;
  CGifHandle& operator=(const CGifHandle&) = delete;
  ~CGifHandle() {
    if (m_pGif != nullptr) {
      int ignored = 0;
      DGifCloseFile(m_pGif, &ignored);
    }
  }
  GifFileType* Get() const noexcept { return m_pGif; }
  /// giflib's words for the last failure.
  std::string Error() const {
    const char* text = GifErrorString(m_pGif != nullptr ? m_pGif->Error : m_nOpenError);
    return text != nullptr ? text : "unknown error";
  }

private:
  GifFileType* m_pGif;
  int m_nOpenError;
};

// What the walk over the file found.
struct SGifScan {
  int frames = 0;
  bool color = false;        // a colour table holds a non-gray entry
  bool transparency = false; // a frame declares a transparent colour
};

bool IsGrayMap(const ColorMapObject* map) {
  for (int i = 0; map != nullptr && i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    if (c.Red != c.Green || c.Red != c.Blue) {
      return false;
    }
  }
  return true;
}

// A frame's rectangle clipped to the screen.
struct SGifRect {
  int x0;
  int y0;
  int x1;
  int y1;
};

// The logical screen with the frames drawn so far: `colours` channels of
// colour (0, 1 or 3) and, with `alpha`, one of opacity, whose opaque pixels
// it counts.
class CGifCanvas {
public:
  CGifCanvas(int width, int height, int colours, bool alpha, const std::uint8_t* background)
      : m_nWidth(width), m_nHeight(height), m_nColours(colours), m_bAlpha(alpha),
        m_nChannels(colours + (alpha ? 1 : 0)), m_nOpaque(0),
        m_Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                 static_cast<std::size_t>(m_nChannels)) {
    // Transparent where there is alpha.
    std::memset(m_Background, 0, sizeof m_Background);
    std::memcpy(m_Background, background, static_cast<std::size_t>(colours));
    Fill(Clip(0, 0, width, height));
  }

  int GetChannels() const noexcept { return m_nChannels; }

  SGifRect Clip(int left, int top, int width, int height) const {
    return {std::max(left, 0), std::max(top, 0), std::min(left + width, m_nWidth), std::min(top + height, m_nHeight)};
  }

  // Paints the rectangle with the background.
  void Fill(const SGifRect& r) {
    for (int y = r.y0; y < r.y1; ++y) {
      for (int x = r.x0; x < r.x1; ++x) {
        std::uint8_t* p = At(x, y);
        if (m_bAlpha && p[m_nColours] != 0) {
          --m_nOpaque;
        }
        std::memcpy(p, m_Background, static_cast<std::size_t>(m_nChannels));
      }
    }
  }

  // Draws one row of colour indices, skipping the transparent one.
  void DrawRow(const GifPixelType* row, int left, int y, int width, const ColorMapObject* map, int transparent) {
    if (y < 0 || y >= m_nHeight) {
      return;
    }
    for (int i = 0; i < width; ++i) {
      const int x = left + i;
      if (x < 0 || x >= m_nWidth || row[i] == transparent) {
        continue;
      }
      // An index past the table is black, as the table's missing entries.
      const GifColorType c = row[i] < map->ColorCount ? map->Colors[row[i]] : GifColorType{0, 0, 0};
      std::uint8_t* p = At(x, y);
      if (m_nColours == 1) {
        p[0] = c.Red;
      } else if (m_nColours == 3) {
        p[0] = c.Red;
        p[1] = c.Green;
        p[2] = c.Blue;
      }
      if (m_bAlpha) {
        m_nOpaque += p[m_nColours] == 0 ? 1 : 0;
        p[m_nColours] = 255;
      }
    }
  }

  // The pixels of the rectangle into `*saved`, for Restore.
  void Save(const SGifRect& r, std::vector<std::uint8_t>* saved) const {
    saved->clear();
    for (int y = r.y0; y < r.y1 && RowBytes(r) != 0; ++y) {
      const std::uint8_t* row = At(r.x0, y);
      saved->insert(saved->end(), row, row + RowBytes(r));
    }
  }

  // Puts back what Save kept of the same rectangle.
  void Restore(const SGifRect& r, const std::vector<std::uint8_t>& saved) {
    const std::uint8_t* from = saved.data();
    for (int y = r.y0; y < r.y1 && RowBytes(r) != 0; ++y) {
      std::uint8_t* row = At(r.x0, y);
      if (m_bAlpha) {
        for (int x = r.x0; x < r.x1; ++x) {
          const std::size_t a = static_cast<std::size_t>((x - r.x0) * m_nChannels + m_nColours);
          m_nOpaque += from[a] != 0 ? 1 : 0;
          m_nOpaque -= row[a] != 0 ? 1 : 0;
        }
      }
      std::memcpy(row, from, RowBytes(r));
      from += RowBytes(r);
    }
  }

  // True when no pixel of the screen is transparent.
  bool IsOpaque() const noexcept {
    return !m_bAlpha || m_nOpaque == static_cast<std::uint64_t>(m_nWidth) * static_cast<std::uint64_t>(m_nHeight);
  }

  const std::vector<std::uint8_t>& Pixels() const noexcept { return m_Pixels; }

private:
  std::uint8_t* At(int x, int y) { return m_Pixels.data() + Offset(x, y); }
  const std::uint8_t* At(int x, int y) const { return m_Pixels.data() + Offset(x, y); }
  std::size_t Offset(int x, int y) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(x)) *
           static_cast<std::size_t>(m_nChannels);
  }
  std::size_t RowBytes(const SGifRect& r) const {
    return r.x1 > r.x0 ? static_cast<std::size_t>(r.x1 - r.x0) * static_cast<std::size_t>(m_nChannels) : 0;
  }

  int m_nWidth;
  int m_nHeight;
  int m_nColours;
  bool m_bAlpha;
  int m_nChannels;
  std::uint64_t m_nOpaque;
  std::uint8_t m_Background[4];
  std::vector<std::uint8_t> m_Pixels;
};

// The rows of a frame in the order the file stores them: interlaced frames in
// four passes.
int StoredRow(int index, int height, bool interlaced) {
  if (!interlaced) {
    return index;
  }
  // The passes take rows 0, 8, ..., then 4, 12, ..., then 2, 6, ..., then the odd ones. With
  // height 10 they hold 2, 1, 2 and 5 rows; index 4 loses 2 and then 1, leaving 1 in the third
  // pass, which is row 2 + 1 * 4 = 6.
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (index < rows) {
      return kStart[pass] + index * kStep[pass];
    }
    index -= rows;
  }
  return height; // not reached
}

// One walk over the records of the file. Without a canvas it skips the
// frames' data and counts them, stopping once they are more than
// `maxFrames`. With one it draws each frame on it as its disposal says and
// stops once a composed screen is not opaque (`seeThrough`, when asked for)
// or once the sink's last page was handed over.
struct SGifWalk {
  SGifScan scan;
  std::uint64_t maxFrames = 0;
  CGifCanvas* canvas = nullptr;
  bool stopWhenSeeThrough = false;
  bool seeThrough = false;
  const SVyrPageSink* sink = nullptr;
  int handed = 0; // pages given to the sink
};

bool Walk(GifFileType* gif, SGifWalk* walk, std::string* reason) {
  SGifScan& scan = walk->scan;
  CGifCanvas* canvas = walk->canvas;
  int transparent = NO_TRANSPARENT_COLOR;
  int disposal = DISPOSAL_UNSPECIFIED;
  std::vector<GifPixelType> line;
  std::vector<std::uint8_t> saved;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) != GIF_OK) {
      return false;
    }
    if (record == TERMINATE_RECORD_TYPE) {
      return true;
    }
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
        return false;
      }
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock control{};
        DGifExtensionToGCB(block[0], block + 1, &control);
        transparent = control.TransparentColor;
        disposal = control.DisposalMode;
        scan.transparency = scan.transparency || transparent != NO_TRANSPARENT_COLOR;
      }
      while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
          return false;
        }
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) {
      continue;
    }
    if (DGifGetImageDesc(gif) != GIF_OK) {
      return false;
    }
    const int frame = scan.frames++;
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) {
      *reason = "truncated or corrupt GIF: frame " + std::to_string(frame) + " has no colour table";
      return false;
    }
    const bool empty = desc.Width <= 0 || desc.Height <= 0;
    if (canvas == nullptr || empty) {
      scan.color = scan.color || !IsGrayMap(map);
      int size = 0;
      GifByteType* block = nullptr;
      if (DGifGetCode(gif, &size, &block) != GIF_OK) {
        return false;
      }
      while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) != GIF_OK) {
          return false;
        }
      }
      if (canvas == nullptr && static_cast<std::uint64_t>(scan.frames) > walk->maxFrames) {
        return true; // the caller refuses the file
      }
    }
    if (canvas != nullptr) {
      const SGifRect rect = canvas->Clip(desc.Left, desc.Top, desc.Width, desc.Height);
      if (disposal == DISPOSE_PREVIOUS) {
        canvas->Save(rect, &saved);
      }
      line.resize(static_cast<std::size_t>(std::max(desc.Width, 1)));
      for (int i = 0; i < (empty ? 0 : desc.Height); ++i) {
        if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) {
          return false;
        }
        canvas->DrawRow(line.data(), desc.Left, desc.Top + StoredRow(i, desc.Height, desc.Interlace), desc.Width, map,
                        transparent);
      }
      const SVyrPageSink* sink = walk->sink;
      if (sink != nullptr && frame >= sink->first && frame <= sink->last) {
        CVyrImage page;
        if (page.Create(gif->SWidth, gif->SHeight, VYR_PIXEL_U8, canvas->GetChannels()) != CVyrImage::ERR_NONE) {
          *reason = "out of memory for frame " + std::to_string(frame);
          return false;
        }
        std::memcpy(page.GetData(), canvas->Pixels().data(), canvas->Pixels().size());
        sink->take(frame, std::move(page));
        ++walk->handed;
      }
      if (walk->stopWhenSeeThrough && !canvas->IsOpaque()) {
        walk->seeThrough = true;
        return true;
      }
      if (sink != nullptr && frame >= sink->last) {
        return true;
      }
      if (disposal == DISPOSE_BACKGROUND) {
        canvas->Fill(rect);
      } else if (disposal == DISPOSE_PREVIOUS) {
        canvas->Restore(rect, saved);
      }
    }
    transparent = NO_TRANSPARENT_COLOR;
    disposal = DISPOSAL_UNSPECIFIED;
  }
}

// Opens the file, runs `walk` over it and words a failure.
bool WalkFile(const std::string& path, SGifWalk* walk, std::string* reason) {
  CGifHandle handle(path);
  GifFileType* gif = handle.Get();
  if (gif == nullptr) {
    *reason = "truncated or corrupt GIF: " + handle.Error();
    return false;
  }
  std::string walkReason;
  if (!Walk(gif, walk, &walkReason)) {
    *reason = walkReason.empty() ? "truncated or corrupt GIF: " + handle.Error() : walkReason;
    return false;
  }
  return true;
}

// The screen's size and background, as the file's header declares them.
struct SGifScreen {
  int width = 0;
  int height = 0;
  std::uint8_t background[3] = {0, 0, 0};
};

bool ReadGifFile(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                 const SVyrPageSink* sink, std::string* reason) {
  SGifScreen screen;
  std::uint64_t pageBytes = 0;
  SGifWalk scan;
  {
    CGifHandle handle(path);
    GifFileType* gif = handle.Get();
    if (gif == nullptr) {
      *reason = "truncated or corrupt GIF: " + handle.Error();
      return false;
    }
    screen.width = gif->SWidth;
    screen.height = gif->SHeight;
    // One channel per sample at least: the frames cannot declare fewer bytes.
    if (!VyrCheckDeclaredSize(static_cast<std::uint64_t>(std::max(screen.width, 0)),
                              static_cast<std::uint64_t>(std::max(screen.height, 0)), 1, 1, limits, &pageBytes,
                              reason)) {
      return false;
    }
    if (gif->SColorMap != nullptr && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
      const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
      screen.background[0] = c.Red;
      screen.background[1] = c.Green;
      screen.background[2] = c.Blue;
    }
    scan.maxFrames = limits.maxTotalBytes / (pageBytes + SVyrReadLimits::kPageOverheadBytes);
    std::string walkReason;
    if (!Walk(gif, &scan, &walkReason)) {
      *reason = walkReason.empty() ? "truncated or corrupt GIF: " + handle.Error() : walkReason;
      return false;
    }
  }
  const int frames = scan.scan.frames;
  if (frames == 0) {
    *reason = "holds no frame";
    return false;
  }
  const int colours = scan.scan.color ? 3 : 1;
  const auto declare = [&](int channels) {
    if (!VyrCheckDeclaredSize(static_cast<std::uint64_t>(screen.width), static_cast<std::uint64_t>(screen.height),
                              channels, 1, limits, &pageBytes, reason)) {
      return false;
    }
    const std::uint64_t totalBytes =
        (pageBytes + SVyrReadLimits::kPageOverheadBytes) * static_cast<std::uint64_t>(frames);
    if (totalBytes > limits.maxTotalBytes) {
      *reason = "the frames up to frame " + std::to_string(frames - 1) + " declare " + std::to_string(totalBytes) +
                " bytes, more than the limit of " + std::to_string(limits.maxTotalBytes);
      return false;
    }
    return true;
  };
  if (!declare(colours)) {
    return false;
  }
  // Alpha only where a composed screen shows through somewhere: the frames'
  // opacity is composed once, on a screen of one byte a pixel, to find out.
  bool alpha = false;
  if (scan.scan.transparency) {
    const std::uint8_t none[3] = {0, 0, 0};
    CGifCanvas opacity(screen.width, screen.height, 0, true, none);
    SGifWalk walk;
    walk.canvas = &opacity;
    walk.stopWhenSeeThrough = true;
    if (!WalkFile(path, &walk, reason)) {
      return false;
    }
    alpha = walk.seeThrough;
  }
  const int channels = colours + (alpha ? 1 : 0);
  if (alpha && !declare(channels)) {
    return false;
  }
  formats->assign(static_cast<std::size_t>(frames),
                  SVyrPageFormat{screen.width, screen.height, VYR_PIXEL_U8, channels});
  const int last = sink != nullptr ? std::min(sink->last, frames - 1) : -1;
  const int first = sink != nullptr ? std::max(sink->first, 0) : 0;
  if (first > last) {
    return true;
  }
  // A file without transparency starts from its background colour, one
  // with it from transparent black.
  const std::uint8_t black[3] = {0, 0, 0};
  CGifCanvas canvas(screen.width, screen.height, colours, alpha, scan.scan.transparency ? black : screen.background);
  SGifWalk walk;
  walk.canvas = &canvas;
  walk.sink = sink;
  if (!WalkFile(path, &walk, reason)) {
    return false;
  }
  if (walk.handed != last - first + 1) {
    *reason = "truncated or corrupt GIF: the frames changed while read";
    return false;
  }
  return true;
}

} // namespace

bool VyrIsGifSignature(const unsigned char* bytes, std::size_t count) noexcept {
  return count >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

bool VyrReadGifInfo(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                    std::string* reason) {
  return ReadGifFile(path, limits, formats, nullptr, reason);
}

bool VyrReadGif(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                const SVyrPageSink& sink, std::string* reason) {
  return ReadGifFile(path, limits, formats, &sink, reason);
}
