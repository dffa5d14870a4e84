#include "ui_foundation/image_info.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <string_view>

#include "platform/file_reader.h"
#include "platform/utf8.h"
#include "ui_foundation/render/glib_handles.h"
#include "ui_foundation/render/render_interfaces.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

// What the block structure of a GIF file says before anything is decoded.
struct GifLayout {
  bool is_gif = false;
  int width = 0;   // The logical screen, which every frame is drawn on.
  int height = 0;
  // One per complete image, in hundredths of a second, from the graphic
  // control extension before it (0 without one).
  std::vector<uint32_t> delays;
  // The largest image rectangle any frame claims.
  int64_t largest_frame_pixels = 0;
  // The file ends inside an image.
  bool cut_short = false;
};

// The system decoder reports delays only after clamping them, and no frame
// count at all, so the block structure is walked here. A file cut short
// yields the images read so far.
GifLayout ScanGif(const std::string& bytes) {
  GifLayout gif;
  const size_t n = bytes.size();
  if (n < 13 || std::memcmp(bytes.data(), "GIF", 3) != 0)
    return gif;
  auto byte = [&bytes](size_t at) { return static_cast<uint8_t>(bytes[at]); };
  auto word = [&byte](size_t at) { return byte(at) | (byte(at + 1) << 8); };
  gif.is_gif = true;
  gif.width = word(6);
  gif.height = word(8);
  size_t i = 13;
  if (byte(10) & 0x80)
    i += 3u << ((byte(10) & 7) + 1);
  auto skip_sub_blocks = [&] {
    while (i < n && byte(i) != 0)
      i += byte(i) + 1u;
    ++i;  // The terminator.
  };
  uint32_t pending_delay = 0;
  while (i < n) {
    const uint8_t block = byte(i++);
    if (block == 0x21) {
      if (i >= n)
        break;
      const uint8_t label = byte(i++);
      if (label == 0xF9 && i + 4 < n && byte(i) == 4)
        pending_delay = word(i + 2);
      skip_sub_blocks();
    } else if (block == 0x2C) {
      if (i + 9 > n) {
        gif.cut_short = true;
        break;
      }
      gif.largest_frame_pixels =
          std::max<int64_t>(gif.largest_frame_pixels, int64_t{word(i + 4)} * word(i + 6));
      const uint8_t packed = byte(i + 8);
      i += 9;
      if (packed & 0x80)
        i += 3u << ((packed & 7) + 1);
      ++i;  // LZW minimum code size.
      skip_sub_blocks();
      if (i > n) {
        gif.cut_short = true;  // Inside the image data.
        break;
      }
      gif.delays.push_back(pending_delay);
      pending_delay = 0;
    } else {
      break;  // The trailer, or something a decoder would stop at too.
    }
  }
  return gif;
}

bool WithinPixelBudget(int64_t width, int64_t height, int64_t frames) {
  return width > 0 && height > 0 && width * height <= kMaxImagePixels &&
         width * height * frames <= (frames > 1 ? kMaxAnimationPixels : kMaxImagePixels);
}

// What the decoder reported while it read: whether the size its header claims
// was refused, and the rows it filled.
struct DecodeProgress {
  bool refused = false;
  int top = std::numeric_limits<int>::max();
  int bottom = 0;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  if (WithinPixelBudget(width, height, 1))
    return;
  static_cast<DecodeProgress*>(data)->refused = true;
  // By the decoders' convention a zero size means: stop here and allocate
  // nothing more.
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

void OnAreaUpdated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
  auto* progress = static_cast<DecodeProgress*>(data);
  progress->top = std::min(progress->top, y);
  progress->bottom = std::max(progress->bottom, y + height);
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

// The decoder that a file's first bytes name, null when they name none of
// ours. Named, the loader need not guess the type through the system's
// content-type database, which costs a first picture its load and its memory.
const char* DecoderFor(const std::string& bytes) {
  static constexpr struct {
    std::string_view magic;
    const char* decoder;
  } kSignatures[] = {
      {std::string_view("\x89PNG\r\n\x1a\n", 8), "png"},
      {std::string_view("\xFF\xD8\xFF", 3), "jpeg"},
      {"GIF87a", "gif"},
      {"GIF89a", "gif"},
      {"BM", "bmp"},
      {std::string_view("\0\0\1\0", 4), "ico"},
  };
  for (const auto& s : kSignatures) {
    if (bytes.compare(0, s.magic.size(), s.magic) == 0) return s.decoder;
  }
  return nullptr;
}

GdkPixbufLoader* NewLoader(const std::string& bytes) {
  if (const char* decoder = DecoderFor(bytes)) {
    if (GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(decoder, nullptr))
      return loader;
  }
  return gdk_pixbuf_loader_new();
}

bool DecodeImageBytes(const std::string& bytes, DecodedImage* out) {
  const GifLayout gif = ScanGif(bytes);
  const bool animated = gif.delays.size() > 1;
  if (gif.is_gif && (gif.cut_short || gif.largest_frame_pixels > kMaxImagePixels ||
                     !WithinPixelBudget(gif.width, gif.height,
                                        static_cast<int64_t>(gif.delays.size())))) {
    return false;
  }
  DecodeProgress progress;
  GObjectPtr<GdkPixbufLoader> loader(NewLoader(bytes));
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &progress);
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(OnAreaUpdated), &progress);
  // A failed write closes the loader itself.
  if (!gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                               bytes.size(), nullptr) ||
      !gdk_pixbuf_loader_close(loader.get(), nullptr) || progress.refused) {
    return false;
  }
  if (animated) {
    GdkPixbufAnimation* animation = gdk_pixbuf_loader_get_animation(loader.get());
    if (!animation)
      return false;
    out->width = gdk_pixbuf_animation_get_width(animation);
    out->height = gdk_pixbuf_animation_get_height(animation);
    if (!WithinPixelBudget(out->width, out->height, static_cast<int64_t>(gif.delays.size())) ||
        !DecodeAnimationFrames(animation, gif.delays.size(), out)) {
      return false;
    }
    if (out->frames.size() > 1)
      out->frame_delays.assign(gif.delays.begin(), gif.delays.begin() + out->frames.size());
    return true;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf)
    return false;
  out->width = gdk_pixbuf_get_width(pixbuf);
  out->height = gdk_pixbuf_get_height(pixbuf);
  // Some decoders hand back a partly filled picture for a file cut short;
  // they tell by the rows they filled. (A GIF's single image may rightly
  // cover part of the picture only; its cuts were found above.)
  const bool complete = gif.is_gif || (progress.top <= 0 && progress.bottom >= out->height);
  // The budget again, for decoders that ignore the size check.
  return complete && WithinPixelBudget(out->width, out->height, 1) && AppendFrame(pixbuf, out);
}

// The file's bytes stay in |bytes| for a caller that keeps them.
bool ReadAndDecode(const std::string& utf8_path, std::string* bytes, DecodedImage* out) noexcept {
  *out = DecodedImage();
  bool ok = false;
  try {
    ok = platform::ReadWholeFile(utf8_path, kMaxImageFileBytes, bytes) ==
             platform::ReadFileResult::kOk &&
         !bytes->empty() && DecodeImageBytes(*bytes, out);
  } catch (const std::exception&) {
    ok = false;  // Out of memory: no picture, as for any file that cannot be decoded.
  }
  if (!ok)
    *out = DecodedImage();
  return ok;
}

}  // namespace

bool DecodeImageFile(const std::string& utf8_path, DecodedImage* out) noexcept {
  std::string bytes;
  return ReadAndDecode(utf8_path, &bytes, out);
}

ImageInfo::ImageInfo() = default;
ImageInfo::~ImageInfo() = default;

std::unique_ptr<ImageInfo> ImageInfo::LoadFromFile(const std::wstring& path,
                                                   IRenderFactory* factory) noexcept {
  DecodedImage decoded;
  std::string bytes;
  try {
    if (!ReadAndDecode(platform::WideToUtf8(path), &bytes, &decoded))
      return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  std::unique_ptr<ImageInfo> info = FromDecodedImage(decoded, path, factory);
  const size_t pixel_bytes = static_cast<size_t>(decoded.width) * decoded.height * 4;
  // A file about as big as its pixels would cost more kept than it saves.
  if (info && decoded.frames.size() == 1 && pixel_bytes >= kBigPictureBytes &&
      bytes.size() <= pixel_bytes / 2) {
    info->source_ = std::move(bytes);
    info->factory_ = factory;
  }
  return info;
}

std::unique_ptr<ImageInfo> ImageInfo::FromDecodedImage(const DecodedImage& decoded,
                                                       const std::wstring& key,
                                                       IRenderFactory* factory) noexcept {
  if (!factory)
    factory = SharedResources::RenderFactory();
  const size_t pixel_count = static_cast<size_t>(decoded.width) * decoded.height;
  if (!factory || decoded.width <= 0 || decoded.height <= 0 || decoded.frames.empty() ||
      (decoded.frames.size() > 1 && decoded.frame_delays.size() != decoded.frames.size())) {
    return nullptr;
  }
  try {
    auto info = std::make_unique<ImageInfo>();
    for (const std::vector<uint32_t>& pixels : decoded.frames) {
      if (pixels.size() != pixel_count)
        return nullptr;
      std::unique_ptr<IBitmap> bitmap = factory->CreateBitmap();
      // Bitmaps report a failed allocation by staying empty.
      uint8_t* bits =
          bitmap && bitmap->Create(decoded.width, decoded.height) ? bitmap->PixelBits() : nullptr;
      if (!bits)
        return nullptr;
      const size_t row_bytes = static_cast<size_t>(decoded.width) * 4;
      for (int y = 0; y < decoded.height; ++y) {
        std::memcpy(bits + static_cast<size_t>(y) * bitmap->Stride(),
                    pixels.data() + static_cast<size_t>(y) * decoded.width, row_bytes);
      }
      bitmap->MarkDirty();
      info->frames_.push_back(std::move(bitmap));
    }
    info->frame_count_ = info->frames_.size();
    info->width_ = decoded.width;
    info->height_ = decoded.height;
    info->key_ = key;
    info->has_alpha_ = decoded.has_alpha;
    if (decoded.frames.size() > 1)
      info->frame_delays_ = decoded.frame_delays;
    return info;
  } catch (const std::exception&) {
    return nullptr;
  }
}

IBitmap* ImageInfo::Frame(size_t index) const {
  if (index >= frame_count_)
    return nullptr;
  last_used_ = Clock::now();
  if (frames_.empty()) {
    DecodedImage decoded;
    try {
      if (!DecodeImageBytes(source_, &decoded))
        return nullptr;
    } catch (const std::exception&) {
      return nullptr;
    }
    std::unique_ptr<ImageInfo> again = FromDecodedImage(decoded, key_, factory_);
    if (!again || again->frame_count_ != frame_count_ || again->width_ != width_ ||
        again->height_ != height_)
      return nullptr;
    frames_ = std::move(again->frames_);
  }
  return frames_[index].get();
}

bool ImageInfo::ReleasePixelsUnusedSince(Clock::time_point unused_since) {
  if (source_.empty() || frames_.empty() || last_used_ >= unused_since)
    return false;
  frames_.clear();
  return true;
}

}  // namespace ui
