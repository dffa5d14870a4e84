// One picture of a control (its background, or the image of a state): the
// attribute string as written, its parsed ImageSpec, the shared decoded picture
// once the control has loaded it, and the animation position. Owned by the
// control; UI thread only.
#ifndef UI_FOUNDATION_IMAGE_RECORD_H_
#define UI_FOUNDATION_IMAGE_RECORD_H_

#include <cstdint>
#include <memory>
#include <string>

#include "ui_foundation/image_spec.h"

namespace ui {

class IBitmap;
class ImageInfo;

class ImageRecord {
 public:
  ImageRecord();
  ~ImageRecord();

  // Drops the picture and the animation position, then takes |text| as the
  // image string: the ImageSpec starts from its defaults with |text| as its file
  // and takes the key='value' pairs of |text| over that.
  void SetImageString(const std::wstring& text);
  // Empties the record (ImageSpec defaults, empty string and file), so that a
  // picture that failed to load is not tried again.
  void Clear();

  const std::wstring& image_string() const { return image_string_; }
  const ImageSpec& image_spec() const { return image_spec_; }

  const std::shared_ptr<ImageInfo>& picture() const { return picture_; }
  void set_picture(std::shared_ptr<ImageInfo> picture) { picture_ = std::move(picture); }

  int FrameCount() const;
  // The bitmap of the current frame; null without a picture or when the
  // current frame is out of range.
  IBitmap* CurrentBitmap() const;
  // Milliseconds to show the current frame: the frame delay times ten, with
  // delays under 30 ms shown for 100 ms and 30 to 49 ms for 50 ms. 0 without
  // a picture, without delays, or past the last frame.
  uint32_t CurrentFrameDelay() const;
  // Moves to the next frame; past the last one it wraps to 0 and counts a
  // completed cycle.
  void AdvanceFrame();
  // Whether an animation should go on: a negative play count plays forever,
  // 0 follows the playing flag, otherwise until that many cycles are done.
  bool ContinuePlay() const;

  int current_frame() const { return current_frame_; }
  void set_current_frame(int frame) { current_frame_ = frame; }
  int cycle_count() const { return cycle_count_; }
  bool playing() const { return playing_; }
  void set_playing(bool playing) { playing_ = playing; }

 private:
  void ResetPlayback();

  std::wstring image_string_;
  ImageSpec image_spec_;
  std::shared_ptr<ImageInfo> picture_;
  int current_frame_ = 0;
  int cycle_count_ = 0;
  bool playing_ = false;
};

}  // namespace ui

#endif  // UI_FOUNDATION_IMAGE_RECORD_H_
