/*
 * Builds JPEG bytes and GIF files for the io tests by driving libjpeg and giflib directly, and
 * decodes JPEG bytes with libjpeg to serve as the reference. The JPEG functions work in memory,
 * while the GIF writer goes to a path and reports trouble through gtest assertions. The order of
 * the library calls matters: settings and header fields have to be in place before the first row
 * or frame is handed over.
 */
#include "VyrIoCodecSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

std::string VyrEncodeJpeg(const CVyrImage& image, bool progressive, bool scanPerCoefficient) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The standard handler prints a fatal error and exits the process, so the calls below have no
  // results to check.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.GetWidth());
  info.image_height = static_cast<JDIMENSION>(image.GetHeight());
  info.input_components = image.GetChannels();
  info.in_color_space = image.GetChannels() == 1 ? JCS_GRAYSCALE : image.GetChannels() == 3 ? JCS_RGB : JCS_CMYK;
  // The defaults depend on in_color_space, so that is set first; they also reset quality and
  // scans, so those come after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  if (progressive) {
    jpeg_simple_progression(&info);
  }
  // The DC coefficients, then each AC coefficient in a scan of its own.
  std::vector<jpeg_scan_info> scans(64);
  if (scanPerCoefficient) {
    for (int k = 0; k < 64; ++k) {
      scans[static_cast<std::size_t>(k)] = jpeg_scan_info{1, {0, 0, 0, 0}, k, k, 0, 0};
    }
    // libjpeg keeps just the pointer, so the vector is declared outside this block to outlive the
    // compression. This script replaces that of jpeg_simple_progression if both are asked for.
    info.scan_info = scans.data();
    info.num_scans = 64;
  }
  jpeg_start_compress(&info, TRUE);
  const auto* data = static_cast<const std::uint8_t*>(image.GetData());
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPROW>(data + static_cast<std::ptrdiff_t>(info.next_scanline) * image.GetStride());
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  // The pointer and size are final only after jpeg_finish_compress. Destroying the compressor does
  // not release the buffer, which libjpeg took from malloc, hence the free below.
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

CVyrImage VyrDecodeJpeg(const std::string& bytes) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  // The output colour space has to be chosen after the header is read and before decompression
  // starts, which also settles the output size.
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  CVyrImage image;
  image.Create(static_cast<int>(info.output_width), static_cast<int>(info.output_height), VYR_PIXEL_U8,
               info.output_components);
  auto* data = static_cast<std::uint8_t*>(image.GetData());
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = data + static_cast<std::ptrdiff_t>(info.output_scanline) * image.GetStride();
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return image;
}

void VyrWriteGif(const std::string& path, int width, int height, const std::vector<std::uint8_t>& palette,
                 const std::vector<SVyrGifFrame>& frames, bool interlaced) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  ASSERT_NE(gif, nullptr);
  // giflib takes only powers of two as table sizes. Five colours are 15 bytes; 2 and 4 entries
  // hold 6 and 12, so 8 are made.
  int entries = 2;
  while (entries * 3 < static_cast<int>(palette.size())) {
    entries *= 2;
  }
  ColorMapObject* map = GifMakeMapObject(entries, nullptr);
  for (std::size_t i = 0; i < palette.size() / 3; ++i) {
    map->Colors[i] = GifColorType{palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
  }
  EGifSetGifVersion(gif, true);
  ASSERT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
  for (const SVyrGifFrame& frame : frames) {
    GraphicsControlBlock control{};
    control.DisposalMode = frame.disposal;
    control.TransparentColor = frame.transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    ASSERT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), GIF_OK);
    ASSERT_EQ(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, interlaced, nullptr), GIF_OK);
    std::vector<int> order;
    // Eleven interlaced rows are written as 0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9. Without interlacing
    // the first pass already takes every row, and the break keeps the other passes from repeating
    // them.
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
      for (int y = interlaced ? start : 0; y < frame.height; y += interlaced ? step : 1) {
        order.push_back(y);
      }
      if (!interlaced) {
        break;
      }
    }
    std::vector<GifPixelType> row(static_cast<std::size_t>(frame.width));
    for (const int y : order) {
      std::memcpy(row.data(), frame.indices.data() + static_cast<std::size_t>(y * frame.width), row.size());
      ASSERT_EQ(EGifPutLine(gif, row.data(), frame.width), GIF_OK);
    }
  }
  GifFreeMapObject(map);
  ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
}
