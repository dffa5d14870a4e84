// How a box measures and places its children. The plain layout puts each
// child on its own by margin and alignment inside the padded area (children
// overlap); HLayout, VLayout and TileLayout flow them. Owned by its box.
#ifndef CONTROLS_LAYOUT_H_
#define CONTROLS_LAYOUT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32_types.h"

namespace ui {

class Box;
class Control;

class Layout {
 public:
  Layout();
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  virtual ~Layout();

  // "padding" and "childmargin"; true when the name was handled.
  virtual bool SetAttribute(const std::wstring& name, const std::wstring& value);
  // Places |items| inside |rect| (the box's position less the padding);
  // returns the size they use.
  virtual platform::SIZE PlaceChildren(const std::vector<Control*>& items,
                                       const platform::RECT& rect);
  // The size |items| need within |available|, padding included.
  virtual platform::SIZE MeasureChildren(const std::vector<Control*>& items,
                                         platform::SIZE available);
  virtual platform::RECT GetPadding() const { return padding_; }
  // The owner re-arranges.
  virtual void SetPadding(platform::RECT padding, bool dpi_scale = true);
  virtual int32_t GetChildMargin() const { return child_margin_; }
  // DPI-scaled; the owner re-arranges even when the value is unchanged.
  virtual void SetChildMargin(int32_t margin);

  void SetOwner(Box* owner) { owner_ = owner; }
  Box* GetOwner() const { return owner_; }

  // Places one control inside |rect| by its margin and alignment; (0, 0)
  // for an invisible one.
  static platform::SIZE PlaceByAlignment(Control* control, const platform::RECT& rect);

 protected:
  platform::RECT padding_{0, 0, 0, 0};
  int32_t child_margin_ = 0;
  Box* owner_ = nullptr;
};

// Children left to right; stretch children share the free width, the first
// ones taking the remainder pixel by pixel.
class HLayout : public Layout {
 public:
  platform::SIZE PlaceChildren(const std::vector<Control*>& items,
                               const platform::RECT& rect) override;
  platform::SIZE MeasureChildren(const std::vector<Control*>& items,
                                 platform::SIZE available) override;
};

// Children top to bottom; HLayout with the axes exchanged.
class VLayout : public Layout {
 public:
  platform::SIZE PlaceChildren(const std::vector<Control*>& items,
                               const platform::RECT& rect) override;
  platform::SIZE MeasureChildren(const std::vector<Control*>& items,
                                 platform::SIZE available) override;
};

// Children in a grid of equal columns, row by row, each centred in its cell.
class TileLayout : public Layout {
 public:
  TileLayout();
  ~TileLayout() override;

  // "itemsize" and "columns", then the base names.
  bool SetAttribute(const std::wstring& name, const std::wstring& value) override;
  platform::SIZE PlaceChildren(const std::vector<Control*>& items,
                               const platform::RECT& rect) override;
  platform::SIZE MeasureChildren(const std::vector<Control*>& items,
                                 platform::SIZE available) override;

  platform::SIZE GetItemSize() const { return item_size_; }
  // DPI-scaled; the owner re-arranges when it changed.
  void SetItemSize(platform::SIZE size, bool dpi_scale = true);
  int32_t GetColumns() const { return columns_; }
  // Ignored below 1.
  void SetColumns(int32_t columns);

 private:
  int32_t columns_ = 1;
  platform::SIZE item_size_{0, 0};
};

}  // namespace ui

#endif  // CONTROLS_LAYOUT_H_
