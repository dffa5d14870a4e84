// A decoded picture, shared by every control that shows the same file: its
// size, its frames as render bitmaps, the frame delays of an animation and
// whether any pixel is see-through. UI thread only.
#ifndef UI_FOUNDATION_IMAGE_INFO_H_
#define UI_FOUNDATION_IMAGE_INFO_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class IBitmap;
class IRenderFactory;

// The pixels of a picture file before they become bitmaps. Pixels are 32-bit
// premultiplied 0xAARRGGBB values (blue, green, red, alpha in memory), rows
// top-down without padding.
struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<std::vector<uint32_t>> frames;
  // Per-frame delays in hundredths of a second; filled only when there is
  // more than one frame.
  std::vector<uint32_t> frame_delays;
  bool has_alpha = false;
};

// Limits that keep a small hostile file from costing the UI thread seconds and
// gigabytes. The size a picture's header claims is checked against them before
// any pixel is decoded. A single frame may hold kMaxImagePixels (4096 x 4096,
// 64 MiB of pixels); all frames of an animation together, each as large as the
// whole picture, kMaxAnimationPixels.
constexpr int64_t kMaxImagePixels = int64_t{4096} * 4096;
constexpr int64_t kMaxAnimationPixels = 2 * kMaxImagePixels;
// Larger picture files are not read at all.
constexpr size_t kMaxImageFileBytes = size_t{32} << 20;

// Decodes the picture file at |utf8_path| (PNG, JPEG, GIF with all its
// frames, BMP, ICO and the other formats the system decoder knows; other
// animated formats give their first frame). Returns false, leaving |out|
// empty, when the file is missing, not a regular file, larger than
// kMaxImageFileBytes, cut short, beyond the pixel limits above or cannot be
// decoded, and when memory runs out. Never throws.
//
// Alpha: a picture decoded without an alpha channel has none; otherwise it
// has alpha when any pixel of any frame has an alpha other than 255.
bool DecodeImageFile(const std::string& utf8_path, DecodedImage* out) noexcept;

// A picture of one frame at least this big (its pixels, in bytes) keeps its
// file's bytes, when they are at most half as many, so that it can let its
// pixels go while no one draws it.
constexpr size_t kBigPictureBytes = 256u << 10;

class ImageInfo {
 public:
  using Clock = std::chrono::steady_clock;

  ImageInfo();
  ImageInfo(const ImageInfo&) = delete;
  ImageInfo& operator=(const ImageInfo&) = delete;
  ~ImageInfo();

  // Decodes |path| into bitmaps made by |factory| (the shared render factory
  // when null). The key is |path| as given. Null when the file cannot be
  // decoded (DecodeImageFile), memory runs out or no factory is available.
  static std::unique_ptr<ImageInfo> LoadFromFile(const std::wstring& path,
                                                 IRenderFactory* factory = nullptr) noexcept;
  // Makes the picture of already decoded pixels, keyed |key|. Null when the
  // pixels are inconsistent (a frame of the wrong size, an animation without
  // one delay per frame), memory runs out or no factory is available.
  static std::unique_ptr<ImageInfo> FromDecodedImage(const DecodedImage& decoded,
                                                     const std::wstring& key,
                                                     IRenderFactory* factory = nullptr) noexcept;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::wstring& key() const { return key_; }
  bool has_alpha() const { return has_alpha_; }
  // Whether the picture is registered in the shared image cache.
  bool cached() const { return cached_; }
  // Delays in hundredths of a second, one per frame; empty for a picture with
  // a single frame.
  const std::vector<uint32_t>& frame_delays() const { return frame_delays_; }

  size_t FrameCount() const { return frame_count_; }
  // Null when |index| is out of range. A picture whose pixels were let go
  // decodes them again here, the same as before; null if that fails.
  IBitmap* Frame(size_t index) const;

  // Lets the pixels of a big picture loaded from a file go when no frame was
  // asked for since |unused_since|. True when they went.
  bool ReleasePixelsUnusedSince(Clock::time_point unused_since);
  bool HoldsPixels() const { return !frames_.empty(); }

 private:
  friend class SharedResources;

  int width_ = 0;
  int height_ = 0;
  std::wstring key_;
  bool has_alpha_ = false;
  bool cached_ = false;
  std::vector<uint32_t> frame_delays_;
  size_t frame_count_ = 0;
  // Empty after ReleasePixelsUnusedSince until the next Frame.
  mutable std::vector<std::unique_ptr<IBitmap>> frames_;
  mutable Clock::time_point last_used_;
  // Only for a big picture of one frame loaded from a file: what it is
  // decoded from again, and by which factory (null: the shared one).
  std::string source_;
  IRenderFactory* factory_ = nullptr;
};

}  // namespace ui

#endif  // UI_FOUNDATION_IMAGE_INFO_H_
