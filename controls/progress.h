// Value controls: a progress bar that fills part of itself in proportion to
// its value, a slider with a thumb the player drags or wheels (raising
// "valuechange"), and a circular progress that also draws its value as an arc
// with an optional indicator picture riding on it. Ranges are repaired when
// painting: a maximum not above the minimum becomes minimum + 1 and the value
// is clamped and stored back. UI thread only.
#ifndef CONTROLS_PROGRESS_H_
#define CONTROLS_PROGRESS_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "controls/label.h"
#include "controls/value_geometry.h"

namespace ui {

class IBitmap;
class ImageInfo;

class Progress : public LabelTemplate<Control> {
 public:
  Progress();
  ~Progress() override;

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  // The fill and its picture, between the state colours and the text.
  void PaintStateImages(IRenderContext* context) override;
  void ClearImages() override;
  // The filled part, relative to the control's top-left corner.
  virtual platform::RECT GetProgressRect();

  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal);
  int32_t GetMinValue() const { return min_; }
  void SetMinValue(int32_t value);
  int32_t GetMaxValue() const { return max_; }
  void SetMaxValue(int32_t value);
  double GetValue() const { return value_; }
  void SetValue(double value);
  bool IsStretchForeImage() const { return stretch_fore_; }
  void SetStretchForeImage(bool stretch);
  void SetProgressImage(const std::wstring& image);
  void SetProgressColor(const std::wstring& color);

 protected:
  ValueRange Range() const { return {min_, max_, value_}; }
  void RepairRange();

  bool horizontal_ = true;
  bool stretch_fore_ = true;
  int32_t max_ = 100;
  int32_t min_ = 0;
  double value_ = 0;
  ImageRecord progress_image_;
  std::wstring progress_color_;
};

class Slider : public Progress {
 public:
  Slider();
  ~Slider() override;

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintStateImages(IRenderContext* context) override;
  void ClearImages() override;
  void HandleEvent(EventArgs* args) override;
  platform::RECT GetProgressRect() override;

  // The thumb in window coordinates.
  platform::RECT GetThumbRect() const;
  int GetChangeStep() const { return step_; }
  void SetChangeStep(int step) { step_ = step; }
  platform::SIZE GetThumbSize() const { return {thumb_width_, thumb_height_}; }
  void SetThumbSize(platform::SIZE size);
  platform::RECT GetProgressBarPadding() const { return bar_padding_; }
  void SetProgressBarPadding(platform::RECT padding);

 private:
  double ValueAt(platform::POINT point) const;

  int step_ = 1;
  int thumb_width_ = 10;
  int thumb_height_ = 10;
  std::map<ControlState, ImageRecord> thumb_images_;
  platform::RECT bar_padding_{0, 0, 0, 0};
};

class CircleProgress : public Progress {
 public:
  CircleProgress();
  ~CircleProgress() override;

  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintStateImages(IRenderContext* context) override;
  void ClearImages() override;

  bool IsCircular() const { return circular_; }
  void SetCircular(bool circular);
  bool IsClockwise() const { return clockwise_; }
  // Turns an indicator already loaded by half a turn when the direction changes.
  void SetClockwise(bool clockwise);
  void SetCircleWidth(int width);
  void SetBackgroundColor(uint32_t argb) { background_ = argb; }
  void SetForegroundColor(uint32_t argb) { foreground_ = argb; }
  void SetGradientColor(uint32_t argb) { gradient_ = argb; }
  // Loads the picture at |path| (tried as given, then below the resource
  // directory and the window's resource folder), turned so that its upright
  // side follows the arc.
  void SetIndicator(const std::wstring& path);
  // The loaded indicator; null without one.
  IBitmap* GetIndicator() const;

 private:
  bool circular_ = true;
  bool clockwise_ = true;
  int circle_width_ = 1;
  uint32_t background_ = 0;
  uint32_t foreground_ = 0;
  uint32_t gradient_ = 0;
  std::unique_ptr<ImageInfo> indicator_;
  std::wstring indicator_path_;
};

}  // namespace ui

#endif  // CONTROLS_PROGRESS_H_
