/*
 * Holds one image attribute of a control together with its decoded picture and its animation
 * position. SetImageString and Clear both reset playback and the spec first, so no picture, frame
 * or cycle count outlives a change of string. The frame methods read the shared picture:
 * AdvanceFrame steps and wraps, CurrentFrameDelay turns the stored delay into milliseconds, and
 * ContinuePlay compares cycles with the spec's play count.
 */
#include "ui_foundation/image_record.h"

#include <algorithm>
#include <limits>

#include "ui_foundation/image_info.h"

namespace ui {

ImageRecord::ImageRecord() = default;
ImageRecord::~ImageRecord() = default;

void ImageRecord::ResetPlayback() {
  picture_.reset();
  current_frame_ = 0;
  cycle_count_ = 0;
  playing_ = false;
}

void ImageRecord::SetImageString(const std::wstring& text) {
  ResetPlayback();
  image_spec_ = ImageSpec();
  image_string_ = text;
  image_spec_.file = text;
  ParseImageSpec(&image_spec_, text);
}

void ImageRecord::Clear() {
  ResetPlayback();
  image_spec_ = ImageSpec();
  image_string_.clear();
}

int ImageRecord::FrameCount() const {
  return picture_ ? static_cast<int>(picture_->FrameCount()) : 0;
}

IBitmap* ImageRecord::CurrentBitmap() const {
  if (!picture_ || current_frame_ < 0)
    return nullptr;
  return picture_->Frame(static_cast<size_t>(current_frame_));
}

uint32_t ImageRecord::CurrentFrameDelay() const {
  if (!picture_ || current_frame_ < 0)
    return 0;
  const std::vector<uint32_t>& delays = picture_->frame_delays();
  size_t frame = static_cast<size_t>(current_frame_);
  if (frame >= picture_->FrameCount() || frame >= delays.size())
    return 0;
  // Delays are stored in hundredths, so 4 gives 40 ms, which is in the 30 to 49 band and shows for
  // 50 ms, while 250 gives 2500 ms.
  uint64_t ms = uint64_t{delays[frame]} * 10;
  if (ms < 30)
    return 100;
  if (ms < 50)
    return 50;
  return static_cast<uint32_t>(std::min<uint64_t>(ms, std::numeric_limits<uint32_t>::max()));
}

void ImageRecord::AdvanceFrame() {
  ++current_frame_;
  if (current_frame_ >= FrameCount()) {
    current_frame_ = 0;
    ++cycle_count_;
  }
}

bool ImageRecord::ContinuePlay() const {
  if (image_spec_.play_count < 0)
    return true;
  if (image_spec_.play_count == 0)
    return playing_;
  return cycle_count_ < image_spec_.play_count;
}

}  // namespace ui
