// PNG files as the system's encoder writes them (compressed), for tests that
// need a picture file much smaller than its pixels.
#ifndef UI_FOUNDATION_TEST_COMPRESSED_PNG_H_
#define UI_FOUNDATION_TEST_COMPRESSED_PNG_H_

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ui {
namespace test {

// |pixels| are 0xAARRGGBB, not premultiplied, rows top-down. Empty on failure.
inline std::string CompressedPng(int width, int height, const std::vector<uint32_t>& pixels) {
  std::vector<guchar> rgba;
  rgba.reserve(pixels.size() * 4);
  for (uint32_t p : pixels) {
    rgba.push_back(static_cast<guchar>(p >> 16));
    rgba.push_back(static_cast<guchar>(p >> 8));
    rgba.push_back(static_cast<guchar>(p));
    rgba.push_back(static_cast<guchar>(p >> 24));
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, width,
                                               height, width * 4, nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize size = 0;
  const bool saved = pixbuf && gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr,
                                                         "compression", "9", nullptr);
  std::string png = saved ? std::string(buffer, size) : std::string();
  g_free(buffer);
  if (pixbuf)
    g_object_unref(pixbuf);
  return png;
}

// A picture that compresses well but has no two neighbouring pixels alike.
inline std::vector<uint32_t> Gradient(int width, int height, uint32_t alpha) {
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      pixels[static_cast<size_t>(y) * width + x] =
          (alpha << 24) | (uint32_t(x & 0xFF) << 16) | (uint32_t(y & 0xFF) << 8) | uint32_t((x + y) & 0xFF);
  }
  return pixels;
}

}  // namespace test
}  // namespace ui

#endif  // UI_FOUNDATION_TEST_COMPRESSED_PNG_H_
