// A box whose content may be larger than itself. Children are laid out at
// full size and never moved by scrolling: painting and hit tests shift by the
// scroll position, which controls inside find through GetScrollOffset. The
// box owns a vertical and a horizontal ScrollBar (companions, not children),
// scrolls by keys, wheel (line steps animate, and quick notches add up),
// touch and pen dragging, can stay pinned to the end while content grows
// ("holdend"), and keeps the pictures of children near the view only.
//
// For children laid out in one flow (top to bottom or left to right, the
// usual list) painting and the picture pass look only at the children near
// the view, so their cost does not grow with the children outside it.
//
// UI thread only.
#ifndef CONTROLS_SCROLL_BOX_H_
#define CONTROLS_SCROLL_BOX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/animation_player.h"
#include "controls/box.h"
#include "controls/scroll_bar.h"

namespace ui {

class ScrollableBox : public Box {
 public:
  // Pictures of children further than this from the view are dropped.
  static constexpr int kImageBand = 730;

  explicit ScrollableBox(std::unique_ptr<Layout> layout = nullptr);
  ~ScrollableBox() override;

  void SetWindowAndParent(Window* window, Box* parent, bool init) override;
  void SetPos(platform::RECT rect) override;
  void SetMouseEnabled(bool enabled) override;
  Control* FindControl(const FindControlTest& test, void* data, uint32_t flags,
                       platform::POINT scroll_pos = {0, 0}) override;
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  void PaintChildren(IRenderContext* context, const platform::RECT& dirty) override;
  void ClearImages() override;
  void HandleEvent(EventArgs* args) override;
  bool OnMouseEnter(EventArgs* args) override;
  bool OnMouseLeave(EventArgs* args) override;
  ChildScroll GetChildScroll() const override;
  bool Add(std::unique_ptr<Control> control) override;
  bool AddAt(std::unique_ptr<Control> control, size_t index) override;
  bool Remove(Control* control) override;
  bool RemoveAt(size_t index) override;
  void RemoveAll() override;

  // (horizontal, vertical); 0 for a missing bar or one without a range.
  platform::SIZE GetScrollPos() const;
  platform::SIZE GetScrollRange() const;
  virtual void SetScrollPos(platform::SIZE position);
  void SetScrollPosY(int64_t y);
  void SetScrollPosX(int64_t x);
  void LineUp(int delta = -1, bool animate = true);
  void LineDown(int delta = -1, bool animate = true);
  void LineLeft(int delta = -1);
  void LineRight(int delta = -1);
  void PageUp();
  void PageDown();
  void PageLeft();
  void PageRight();
  void ScrollToTop();
  void ScrollToBottom(bool arrange = false, bool animate = false);
  void ScrollToLeftEdge();
  void ScrollToRightEdge();
  void DragScrollUp(int delta);
  void DragScrollDown(int delta);
  // Creates or destroys the bars.
  void EnableScrollBar(bool vertical, bool horizontal);
  ScrollBar* GetVerticalScrollBar() const { return vertical_.get(); }
  ScrollBar* GetHorizontalScrollBar() const { return horizontal_.get(); }
  void FitVerticalBar(const platform::RECT& rect, int64_t required_height);
  void FitHorizontalBar(const platform::RECT& rect, int64_t required_width);
  // Lays the children out in |rect| (less the bars' room when they do not
  // float) and returns the size they need.
  platform::SIZE MeasureContent(platform::RECT rect);

  bool IsHoldEnd() const { return hold_end_; }
  void SetHoldEnd(bool hold) { hold_end_ = hold; }
  bool IsScrollAnimating() const { return scroll_animation_.IsPlaying(); }
  // Where the vertical position is heading: the end of a running line-step
  // animation, else the position itself.
  int64_t GetScrollTargetY() const;
  int GetVerticalUnit() const { return vertical_unit_; }

  // Children painted in the last PaintChildren (for measuring).
  size_t last_painted_children() const { return last_painted_; }

 protected:
  // The padded area children are shown in.
  platform::RECT ContentArea() const;
  // The picture pass for the view moved from |previous| to |scroll|;
  // scrolling down walks the list forwards, up backwards.
  void LoadImagesNear(platform::SIZE scroll, platform::SIZE previous, bool down);
  // The view at |scroll| widened by kImageBand above and below.
  platform::RECT ImageBand(platform::SIZE scroll) const;
  // The index range [first, last) in flow_ of the children that meet |band|;
  // only while the children are in one flow.
  std::pair<size_t, size_t> ChildrenMeeting(const platform::RECT& band) const;
  // Forgets the flow until the next layout (the list changed).
  void DropFlow();
  int LineStep(int unit, int delta) const;
  int PageHeight() const;
  int PageWidth() const;

 private:
  // Fits |bar| (one of ours) to content of |required| pixels along it.
  void FitBar(ScrollBar* bar, const platform::RECT& rect, int64_t required);
  // The line-step animation of the vertical position.
  void AnimateScrollY(int from, int to);

  std::unique_ptr<ScrollBar> vertical_;
  std::unique_ptr<ScrollBar> horizontal_;
  int vertical_unit_ = 30;
  int horizontal_unit_ = 30;
  bool in_bar_processing_ = false;
  bool hold_end_ = false;
  bool bars_float_ = true;
  bool default_display_ = true;
  platform::RECT bar_padding_{0, 0, 0, 0};
  platform::POINT last_drag_point_{-1, -1};
  AnimationPlayer scroll_animation_;
  AnimationPlayer offset_animation_;
  // The visible children when all lie in one flow along y (or x), in order;
  // none floating. Rebuilt by every layout, dropped when the list changes.
  bool flow_y_ = false;
  bool flow_x_ = false;
  std::vector<Control*> flow_;
  size_t last_painted_ = 0;
};

}  // namespace ui

#endif  // CONTROLS_SCROLL_BOX_H_
