#include "ui_foundation/image_info.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstring>

#include "platform/utf8.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

struct GObjectUnref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Frame delays of a GIF file in hundredths of a second, one per image, taken
// from the graphic control extension before each image (0 without one). The
// system decoder reports delays only after clamping them, and no frame count
// at all, so the block structure is walked here. A file cut short yields the
// images read so far.
std::vector<uint32_t> ReadGifFrameDelays(const std::string& utf8_path) {
  std::vector<uint32_t> delays;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(utf8_path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file)
    return delays;
  std::vector<uint8_t> bytes(3);
  if (std::fread(bytes.data(), 1, 3, file.get()) != 3 || std::memcmp(bytes.data(), "GIF", 3) != 0)
    return delays;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file.get())) > 0)
    bytes.insert(bytes.end(), chunk, chunk + got);
  const size_t n = bytes.size();
  if (n < 13)
    return delays;
  size_t i = 13;
  if (bytes[10] & 0x80)
    i += 3u << ((bytes[10] & 7) + 1);
  auto skip_sub_blocks = [&] {
    while (i < n && bytes[i] != 0)
      i += bytes[i] + 1u;
    ++i;  // The terminator.
  };
  uint32_t pending_delay = 0;
  while (i < n) {
    uint8_t block = bytes[i++];
    if (block == 0x21) {
      if (i >= n)
        break;
      uint8_t label = bytes[i++];
      if (label == 0xF9 && i + 4 < n && bytes[i] == 4)
        pending_delay = bytes[i + 2] | (bytes[i + 3] << 8);
      skip_sub_blocks();
    } else if (block == 0x2C) {
      if (i + 9 > n)
        break;
      uint8_t packed = bytes[i + 8];
      i += 9;
      if (packed & 0x80)
        i += 3u << ((packed & 7) + 1);
      ++i;  // LZW minimum code size.
      skip_sub_blocks();
      if (i > n)
        break;  // Cut short inside the image data.
      delays.push_back(pending_delay);
      pending_delay = 0;
    } else {
      break;  // The trailer, or something a decoder would stop at too.
    }
  }
  return delays;
}

// Appends |pixbuf| as premultiplied 0xAARRGGBB pixels; false when its layout
// is not 8-bit RGB(A) of the expected size.
bool AppendFrame(GdkPixbuf* pixbuf, DecodedImage* out) {
  if (!pixbuf || gdk_pixbuf_get_width(pixbuf) != out->width ||
      gdk_pixbuf_get_height(pixbuf) != out->height ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
      gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
    return false;
  }
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (channels != (alpha ? 4 : 3))
    return false;
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<uint32_t> frame(static_cast<size_t>(out->width) * out->height);
  uint32_t* dst = frame.data();
  for (int y = 0; y < out->height; ++y) {
    const guint8* p = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < out->width; ++x, p += channels) {
      uint32_t a = alpha ? p[3] : 255;
      if (a != 255)
        out->has_alpha = true;
      auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
      *dst++ = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
    }
  }
  out->frames.push_back(std::move(frame));
  return true;
}

// Collects up to |frame_count| composited frames of an animation by stepping
// its iterator through the frames' own delays, sampling each frame just after
// it starts.
bool DecodeAnimationFrames(GdkPixbufAnimation* animation, size_t frame_count,
                           DecodedImage* out) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GTimeVal start = {1000, 0};
  GObjectPtr<GdkPixbufAnimationIter> iter(gdk_pixbuf_animation_get_iter(animation, &start));
  int64_t frame_start_ms = 0;
  for (size_t i = 0; i < frame_count; ++i) {
    if (i > 0) {
      int64_t at_ms = 1000 * 1000 + frame_start_ms + 1;
      GTimeVal at = {static_cast<glong>(at_ms / 1000), static_cast<glong>(at_ms % 1000) * 1000};
      gdk_pixbuf_animation_iter_advance(iter.get(), &at);
    }
    if (!AppendFrame(gdk_pixbuf_animation_iter_get_pixbuf(iter.get()), out))
      return false;
    int delay = gdk_pixbuf_animation_iter_get_delay_time(iter.get());
    if (delay < 0)
      break;  // The decoder shows no further frame.
    frame_start_ms += delay;
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  return true;
}

}  // namespace

bool DecodeImageFile(const std::string& utf8_path, DecodedImage* out) {
  *out = DecodedImage();
  GError* error = nullptr;
  bool ok = false;
  std::vector<uint32_t> delays = ReadGifFrameDelays(utf8_path);
  if (delays.size() > 1) {
    GObjectPtr<GdkPixbufAnimation> animation(
        gdk_pixbuf_animation_new_from_file(utf8_path.c_str(), &error));
    if (animation && !error) {
      out->width = gdk_pixbuf_animation_get_width(animation.get());
      out->height = gdk_pixbuf_animation_get_height(animation.get());
      ok = out->width > 0 && out->height > 0 &&
           DecodeAnimationFrames(animation.get(), delays.size(), out);
      delays.resize(out->frames.size());
      if (delays.size() > 1)
        out->frame_delays = std::move(delays);
    }
  } else {
    // The single-picture reader, unlike the animation one, refuses a file
    // that is cut short instead of handing back a partly filled picture.
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(utf8_path.c_str(), &error));
    if (pixbuf && !error) {
      out->width = gdk_pixbuf_get_width(pixbuf.get());
      out->height = gdk_pixbuf_get_height(pixbuf.get());
      ok = out->width > 0 && out->height > 0 && AppendFrame(pixbuf.get(), out);
    }
  }
  if (error)
    g_error_free(error);
  if (!ok)
    *out = DecodedImage();
  return ok;
}

ImageInfo::ImageInfo() = default;
ImageInfo::~ImageInfo() = default;

std::unique_ptr<ImageInfo> ImageInfo::LoadFromFile(const std::wstring& path,
                                                   IRenderFactory* factory) {
  DecodedImage decoded;
  if (!DecodeImageFile(platform::WideToUtf8(path), &decoded))
    return nullptr;
  return FromDecodedImage(decoded, path, factory);
}

std::unique_ptr<ImageInfo> ImageInfo::FromDecodedImage(const DecodedImage& decoded,
                                                       const std::wstring& key,
                                                       IRenderFactory* factory) {
  if (!factory)
    factory = SharedResources::RenderFactory();
  const size_t pixel_count = static_cast<size_t>(decoded.width) * decoded.height;
  if (!factory || decoded.width <= 0 || decoded.height <= 0 || decoded.frames.empty() ||
      (decoded.frames.size() > 1 && decoded.frame_delays.size() != decoded.frames.size())) {
    return nullptr;
  }
  auto info = std::make_unique<ImageInfo>();
  for (const std::vector<uint32_t>& pixels : decoded.frames) {
    if (pixels.size() != pixel_count)
      return nullptr;
    std::unique_ptr<IBitmap> bitmap = factory->CreateBitmap();
    if (!bitmap || !bitmap->Create(decoded.width, decoded.height) || !bitmap->PixelBits())
      return nullptr;
    const size_t row_bytes = static_cast<size_t>(decoded.width) * 4;
    for (int y = 0; y < decoded.height; ++y) {
      std::memcpy(bitmap->PixelBits() + static_cast<size_t>(y) * bitmap->Stride(),
                  pixels.data() + static_cast<size_t>(y) * decoded.width, row_bytes);
    }
    bitmap->MarkDirty();
    info->frames_.push_back(std::move(bitmap));
  }
  info->width_ = decoded.width;
  info->height_ = decoded.height;
  info->key_ = key;
  info->has_alpha_ = decoded.has_alpha;
  if (decoded.frames.size() > 1)
    info->frame_delays_ = decoded.frame_delays;
  return info;
}

IBitmap* ImageInfo::Frame(size_t index) const {
  return index < frames_.size() ? frames_[index].get() : nullptr;
}

}  // namespace ui
