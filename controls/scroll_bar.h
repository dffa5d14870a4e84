// A scroll bar: two arrow buttons, a rail and a thumb whose length shows the
// visible share of a range. It scrolls its owner box (scroll_box.h), or keeps
// a position of its own when it stands alone. Holding a button or the rail
// repeats the step every 50 ms after a pause of five ticks; dragging the thumb
// moves the position on each tick.
//
// Ownership: a box's bars are owned by the box (not children); the owner
// pointer is lent. UI thread only.
#ifndef CONTROLS_SCROLL_BAR_H_
#define CONTROLS_SCROLL_BAR_H_

#include <cstdint>
#include <map>
#include <string>

#include "controls/control.h"
#include "controls/scroll_bar_geometry.h"

namespace ui {

class ScrollableBox;

class ScrollBar : public Control {
 public:
  // Ticks of the repeat timer before a held button or rail repeats.
  static constexpr int kRepeatDelayTicks = 5;
  static constexpr int kRepeatMs = 50;

  ScrollBar();
  ~ScrollBar() override;

  void SetPos(platform::RECT rect) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void SetFocus() override;
  bool HasHotState() override { return true; }
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintLayers(IRenderContext* context, const platform::RECT& dirty) override;
  void ClearImages() override;
  void HandleEvent(EventArgs* args) override;
  bool OnMouseEnter(EventArgs* args) override;
  bool OnMouseLeave(EventArgs* args) override;
  bool OnButtonUp(EventArgs* args) override;

  // Never negative; the position is lowered into it. 0 hides the bar.
  void SetScrollRange(int64_t range);
  int64_t GetScrollRange() const { return range_; }
  // Clamped to [0, range].
  void SetScrollPos(int64_t position);
  int64_t GetScrollPos() const { return position_; }
  bool IsHorizontal() const { return horizontal_; }
  void SetHorizontal(bool horizontal);
  int GetLineSize() const { return line_size_; }
  void SetLineSize(int size) { line_size_ = size; }
  int GetThumbMinLength() const { return thumb_min_length_; }
  bool IsAutoHide() const { return auto_hide_; }
  void SetAutoHide(bool auto_hide) { auto_hide_ = auto_hide; }
  void SetShowButton1(bool show);
  void SetShowButton2(bool show);
  ScrollableBox* GetOwner() const { return owner_; }
  void SetOwner(ScrollableBox* owner) { owner_ = owner; }

  const platform::RECT& GetThumbRect() const { return parts_.thumb; }
  const platform::RECT& GetButton1Rect() const { return parts_.button1; }
  const platform::RECT& GetButton2Rect() const { return parts_.button2; }
  ControlState GetThumbState() const { return thumb_state_; }

 private:
  enum class Part { kBackground, kButton1, kButton2, kThumb, kRail };

  ScrollBarGeometry Geometry() const;
  void OnRepeatTick();
  // One step back (button 1) or forward (button 2), through the owner.
  void LineStep(bool forward);
  void PageStep(bool forward);
  void SetPartStates(ControlState state);
  // The picture of |part| for |state| with the fallbacks of the arrow buttons;
  // false when none drew.
  bool PaintPart(IRenderContext* context, Part part, ControlState state,
                 const platform::RECT& where);
  bool DrawPartImage(IRenderContext* context, Part part, ControlState state,
                     const platform::RECT& where);
  std::wstring DestString(const platform::RECT& where) const;

  bool horizontal_ = false;
  bool show_button1_ = true;
  bool show_button2_ = true;
  bool auto_hide_ = true;
  int64_t range_ = 100;
  int64_t position_ = 0;
  int line_size_ = 8;
  int thumb_min_length_ = 30;
  int64_t drag_start_position_ = 0;
  int64_t drag_offset_ = 0;
  int repeat_count_ = 0;
  ScrollableBox* owner_ = nullptr;
  platform::POINT drag_start_point_{0, 0};
  ScrollBarParts parts_;
  ControlState button1_state_ = ControlState::kNormal;
  ControlState button2_state_ = ControlState::kNormal;
  ControlState thumb_state_ = ControlState::kNormal;
  std::map<Part, std::map<ControlState, ImageRecord>> images_;
  nbase::WeakCallbackFlag repeat_flag_;
};

}  // namespace ui

#endif  // CONTROLS_SCROLL_BAR_H_
