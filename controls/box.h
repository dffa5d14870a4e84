// The container control: an ordered list of children and the layout that
// measures and places them.
//
// Ownership: Add and AddAt take the child; with auto destroy on (the default)
// the box destroys removed children, and with deferred destroy on (also the
// default) that happens from the window's message loop, so that a control may
// remove itself from inside its own event handler. Destroying a box destroys
// its children at once.
#ifndef CONTROLS_BOX_H_
#define CONTROLS_BOX_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/control.h"
#include "controls/layout.h"

namespace ui {

class Box : public Control {
 public:
  // A plain Layout when |layout| is null.
  explicit Box(std::unique_ptr<Layout> layout = nullptr);
  ~Box() override;

  void SetWindowAndParent(Window* window, Box* parent, bool init) override;
  platform::SIZE MeasureSize(platform::SIZE available) override;
  void SetPos(platform::RECT rect) override;
  void SetInnerVisible(bool visible) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  bool IsTabStop() const override { return false; }
  Control* FindControl(const FindControlTest& test, void* data, uint32_t flags,
                       platform::POINT scroll_pos = {0, 0}) override;
  // The layout's names, then "mousechild", then the control's.
  void SetAttribute(const std::wstring& name, const std::wstring& value) override;
  // Every visible child in list order, later ones over earlier ones.
  void PaintChildren(IRenderContext* context, const platform::RECT& dirty) override;
  void LoadImageFromCache() override;
  void UnloadImage() override;
  void ClearImages() override;

  // Index of the nearest visible, enabled list item from |index| on (or
  // backwards); -1 when there is none.
  virtual int NearestSelectable(int index, bool forward);
  virtual Control* GetItemAt(size_t index) const;
  virtual int GetItemIndex(Control* control) const;
  virtual bool SetItemIndex(Control* control, size_t index);
  virtual size_t GetCount() const { return items_.size(); }
  // Takes |control|; returns false (destroying it) for null. Use the raw
  // pointer GetItemAt or the argument's get() before the move to reach it.
  virtual bool Add(std::unique_ptr<Control> control);
  // False for null or an index above the count.
  virtual bool AddAt(std::unique_ptr<Control> control, size_t index);
  virtual bool Remove(Control* control);
  virtual bool RemoveAt(size_t index);
  virtual void RemoveAll();

  bool OwnsChildren() const { return auto_destroy_; }
  void SetOwnsChildren(bool value) { auto_destroy_ = value; }
  bool IsDeferredDestroy() const { return delayed_destroy_; }
  void SetDeferredDestroy(bool value) { delayed_destroy_ = value; }
  bool IsMouseChildEnabled() const { return mouse_child_; }
  void SetMouseChildEnabled(bool value) { mouse_child_ = value; }
  Layout* GetLayout() const { return layout_.get(); }
  void ResetLayout(std::unique_ptr<Layout> layout);
  platform::RECT GetContentRect() const;

  void AddBubbledHandler(EventType type, EventCallback callback);
  void AddLayoutBubbledHandler(EventType type, EventCallback callback);

  // The scroll state a scrolling box applies to its children. A plain box
  // does not scroll; the scrollable box overrides this.
  struct ChildScroll {
    // A vertical or a horizontal scroll bar with a non-zero range exists.
    bool scrolls = false;
    // The vertical scroll bar exists with a non-zero range.
    bool vertical_range = false;
    platform::POINT position{0, 0};
  };
  virtual ChildScroll GetChildScroll() const { return {}; }

 protected:
  // The box's bubbled handlers, which see its own events and those of its
  // descendants alike.
  bool RunBubbledHandlers(EventArgs* args, bool* result) override;
  // Destroys or hands over a removed child as auto and deferred destroy say.
  void DisposeChild(Control* control);

  EventMap layout_bubbled_handlers_;
  std::unique_ptr<Layout> layout_;
  bool auto_destroy_ = true;
  bool delayed_destroy_ = true;
  bool mouse_child_ = true;
  std::vector<Control*> items_;
  EventMap bubbled_handlers_;
};

class HBox : public Box {
 public:
  HBox();
};

class VBox : public Box {
 public:
  VBox();
};

class TileBox : public Box {
 public:
  TileBox();
};

}  // namespace ui

#endif  // CONTROLS_BOX_H_
