/*
 * Decodes a GIF in two passes over the same path. The first walk counts the frames and learns from
 * their colour tables and graphics controls whether the result needs colour or alpha, without
 * decompressing a pixel; the size checks then run on those findings. Only when pages are wanted is
 * the file opened again and walked with a canvas, onto which each frame is drawn before the whole
 * screen is copied out as one page. The canvas carries pixels from frame to frame, so frames
 * cannot be decoded singly or out of order.
 */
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

// What the walk over the file found, and what the frames are drawn on.
struct SGifScan {
  int frames = 0;
  bool color = false; // a colour table holds a non-gray entry
  bool alpha = false; // a frame has a transparent colour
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

// The logical screen with the frames drawn so far.
class CGifCanvas {
public:
  CGifCanvas(int width, int height, int channels, const std::uint8_t* background)
      : m_nWidth(width), m_nHeight(height), m_nChannels(channels),
        m_Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                 static_cast<std::size_t>(channels)) {
    std::memcpy(m_Background, background, 4);
    Fill(0, 0, width, height);
  }

  // Clips the rectangle to the screen and paints it with the background.
  void Fill(int left, int top, int width, int height) {
    const int x0 = std::max(left, 0);
    const int x1 = std::min(left + width, m_nWidth);
    for (int y = std::max(top, 0); y < std::min(top + height, m_nHeight); ++y) {
      for (int x = x0; x < x1; ++x) {
        std::memcpy(At(x, y), m_Background, static_cast<std::size_t>(m_nChannels));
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
      // NO_TRANSPARENT_COLOR is -1, which no unsigned index equals, so a frame without
      // transparency draws every pixel that lies inside the screen.
      if (x < 0 || x >= m_nWidth || row[i] == transparent) {
        continue;
      }
      // An index past the table is black, as the table's missing entries.
      const GifColorType c = row[i] < map->ColorCount ? map->Colors[row[i]] : GifColorType{0, 0, 0};
      std::uint8_t* p = At(x, y);
      if (m_nChannels <= 2) {
        p[0] = c.Red;
      } else {
        p[0] = c.Red;
        p[1] = c.Green;
        p[2] = c.Blue;
      }
      // A drawn pixel becomes opaque; places no frame has reached keep the background's alpha of
      // 0.
      if (m_nChannels == 2 || m_nChannels == 4) {
        p[m_nChannels - 1] = 255;
      }
    }
  }

  const std::vector<std::uint8_t>& Pixels() const noexcept { return m_Pixels; }
  void Restore(const std::vector<std::uint8_t>& pixels) { m_Pixels = pixels; }

private:
  // Does no bounds check: Fill and DrawRow clip before they call it.
  std::uint8_t* At(int x, int y) {
    return m_Pixels.data() +
           (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(x)) *
               static_cast<std::size_t>(m_nChannels);
  }

  int m_nWidth;
  int m_nHeight;
  int m_nChannels;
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

// Walks every record of the file. Without a canvas it skips the frames'
// data and counts them (stopping once the frames declare more than
// `maxFrames`); with one it decodes each frame onto it and appends the
// composed screen to `pages`.
bool Walk(GifFileType* gif, SGifScan* scan, std::uint64_t maxFrames, CGifCanvas* canvas, std::vector<CVyrImage>* pages,
          int channels, std::string* reason) {
  // Both values describe the next frame only: a graphics control sets them and the end of the loop
  // resets them.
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
      // block[0] is the sub-block's length, and its data starts at block + 1.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
        GraphicsControlBlock control{};
        DGifExtensionToGCB(block[0], block + 1, &control);
        transparent = control.TransparentColor;
        disposal = control.DisposalMode;
        scan->alpha = scan->alpha || transparent != NO_TRANSPARENT_COLOR;
      }
      // The remaining sub-blocks must be read off, or the next record type would be taken from the
      // middle of this extension.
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
    const GifImageDesc& desc = gif->Image;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    if (map == nullptr) {
      *reason = "truncated or corrupt GIF: frame " + std::to_string(scan->frames) + " has no colour table";
      return false;
    }
    // An empty frame has no rows to draw, yet its data is skipped and it still yields a page, so
    // both walks agree on the count.
    const bool empty = desc.Width <= 0 || desc.Height <= 0;
    if (canvas == nullptr || empty) {
      scan->color = scan->color || !IsGrayMap(map);
      int size = 0;
      GifByteType* block = nullptr;
      // DGifGetCode and DGifGetCodeNext step over the compressed blocks without decoding them,
      // until a null block marks the end.
      if (DGifGetCode(gif, &size, &block) != GIF_OK) {
        return false;
      }
      while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) != GIF_OK) {
          return false;
        }
      }
      // The short circuit keeps the count at 0 in the drawing walk, where pages are counted
      // instead. With a 1000 x 1000 screen and the default total of 4294967296 bytes maxFrames is
      // 4294, so the walk stops at the 4295th frame.
      if (canvas == nullptr && static_cast<std::uint64_t>(++scan->frames) > maxFrames) {
        return true; // the caller refuses the file
      }
    }
    if (canvas != nullptr) {
      // The screen must be saved before the first row lands on it, to be put back after the page
      // is taken.
      if (disposal == DISPOSE_PREVIOUS) {
        saved = canvas->Pixels();
      }
      line.resize(static_cast<std::size_t>(std::max(desc.Width, 1)));
      for (int i = 0; i < (empty ? 0 : desc.Height); ++i) {
        if (DGifGetLine(gif, line.data(), desc.Width) != GIF_OK) {
          return false;
        }
        canvas->DrawRow(line.data(), desc.Left, desc.Top + StoredRow(i, desc.Height, desc.Interlace), desc.Width, map,
                        transparent);
      }
      CVyrImage page;
      page.Create(gif->SWidth, gif->SHeight, VYR_PIXEL_U8, channels);
      std::memcpy(page.GetData(), canvas->Pixels().data(), canvas->Pixels().size());
      pages->push_back(std::move(page));
      // Disposal comes after the copy: the page shows the frame, and only the next frame starts
      // from the cleared or restored screen.
      if (disposal == DISPOSE_BACKGROUND) {
        canvas->Fill(desc.Left, desc.Top, desc.Width, desc.Height);
      } else if (disposal == DISPOSE_PREVIOUS) {
        canvas->Restore(saved);
      }
    }
    transparent = NO_TRANSPARENT_COLOR;
    disposal = DISPOSAL_UNSPECIFIED;
  }
}

} // namespace

bool VyrIsGifSignature(const unsigned char* bytes, std::size_t count) noexcept {
  return count >= 6 && (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

bool VyrReadGif(const std::string& path, const SVyrReadLimits& limits, std::vector<SVyrPageFormat>* formats,
                std::vector<CVyrImage>* pages, std::string* reason) {
  SGifScan scan;
  int width = 0;
  int height = 0;
  std::uint64_t pageBytes = 0;
  {
    CGifHandle handle(path);
    GifFileType* gif = handle.Get();
    if (gif == nullptr) {
      *reason = "truncated or corrupt GIF: " + handle.Error();
      return false;
    }
    width = gif->SWidth;
    height = gif->SHeight;
    // One channel per sample at least: the frames cannot declare fewer bytes.
    if (!VyrCheckDeclaredSize(static_cast<std::uint64_t>(std::max(width, 0)),
                              static_cast<std::uint64_t>(std::max(height, 0)), 1, 1, limits, &pageBytes, reason)) {
      return false;
    }
    std::string walkReason;
    // pageBytes counts one channel here and is at least 1, as a zero side was refused above, so
    // the division is defined.
    if (!Walk(gif, &scan, limits.maxTotalBytes / pageBytes, nullptr, nullptr, 0, &walkReason)) {
      *reason = walkReason.empty() ? "truncated or corrupt GIF: " + handle.Error() : walkReason;
      return false;
    }
  }
  if (scan.frames == 0) {
    *reason = "holds no frame";
    return false;
  }
  // Gray gives 1, gray with transparency 2, colour 3 and colour with transparency 4.
  const int channels = (scan.color ? 3 : 1) + (scan.alpha ? 1 : 0);
  // Repeats the check with the real channel count, which can make the page up to four times the
  // first figure.
  if (!VyrCheckDeclaredSize(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), channels, 1, limits,
                            &pageBytes, reason)) {
    return false;
  }
  // A walk that stopped early fails here as well: with 100-byte pages and a total of 250 it stops
  // at 3 frames, and 300 exceeds 250.
  const std::uint64_t totalBytes = pageBytes * static_cast<std::uint64_t>(scan.frames);
  if (totalBytes > limits.maxTotalBytes) {
    *reason = "the frames up to frame " + std::to_string(scan.frames - 1) + " declare " + std::to_string(totalBytes) +
              " bytes, more than the limit of " + std::to_string(limits.maxTotalBytes);
    return false;
  }
  if (pages != nullptr) {
    // giflib reads forward only, so the second walk needs a fresh handle.
    CGifHandle handle(path);
    GifFileType* gif = handle.Get();
    if (gif == nullptr) {
      *reason = "truncated or corrupt GIF: " + handle.Error();
      return false;
    }
    // A file without transparency starts from its background colour, one
    // with it from transparent black.
    std::uint8_t background[4] = {0, 0, 0, 0};
    if (!scan.alpha && gif->SColorMap != nullptr && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
      const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
      const std::uint8_t rgb[3] = {c.Red, c.Green, c.Blue};
      std::memcpy(background, rgb, scan.color ? 3 : 1);
    }
    CGifCanvas canvas(width, height, channels, background);
    std::vector<CVyrImage> result;
    SGifScan again;
    std::string walkReason;
    // maxFrames is passed as 0 because a walk with a canvas never compares it.
    if (!Walk(gif, &again, 0, &canvas, &result, channels, &walkReason)) {
      *reason = walkReason.empty() ? "truncated or corrupt GIF: " + handle.Error() : walkReason;
      return false;
    }
    if (result.size() != static_cast<std::size_t>(scan.frames)) {
      *reason = "truncated or corrupt GIF: the frames changed while read";
      return false;
    }
    *pages = std::move(result);
  }
  if (formats != nullptr) {
    // Every page is the full logical screen, so the frames share one format whatever their own
    // rectangles declare.
    formats->assign(static_cast<std::size_t>(scan.frames), SVyrPageFormat{width, height, VYR_PIXEL_U8, channels});
  }
  return true;
}
