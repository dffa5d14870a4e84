/*
 * Lays children out in a grid of equal-width cells, using as many columns as the item width fits,
 * or else the "columns" value. Each row is as tall as its tallest flowing member, which a
 * look-ahead measures when the row starts. Each child is centred in its cell, inset by half the
 * child margin on either side, and rows are separated by the full child margin. Floating children
 * are placed by alignment and take no cell. MeasureChildren estimates the height from the count of
 * visible children and the first one's fixed height.
 */
#include <algorithm>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/layout.h"
#include "controls/layout_rules.h"
#include "ui_foundation/image_spec.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

using layout_rules::ClampHeight;
using layout_rules::ClampWidth;

// Only visible, non-floating children take cells.
bool Flows(const Control* c) { return c->IsVisible() && !c->IsFloat(); }

}  // namespace

TileLayout::TileLayout() = default;
TileLayout::~TileLayout() = default;

bool TileLayout::SetAttribute(const std::wstring& name, const std::wstring& value) {
  if (name == L"itemsize") {
    size_t pos = 0;
    platform::SIZE size{0, 0};
    // The value is two numbers with one separator character between them: "80,60" gives 80 by 60
    // before DPI scaling.
    size.cx = ReadLong(value, &pos, 10);
    if (pos < value.size())
      ++pos;
    size.cy = ReadLong(value, &pos, 10);
    SetItemSize(size, true);
    return true;
  }
  if (name == L"columns") {
    size_t pos = 0;
    SetColumns(ReadLong(value, &pos, 10));
    return true;
  }
  return Layout::SetAttribute(name, value);
}

void TileLayout::SetItemSize(platform::SIZE size, bool dpi_scale) {
  if (dpi_scale)
    size = {SharedResources::ScaleInt(size.cx), SharedResources::ScaleInt(size.cy)};
  // No relayout is requested when the scaled size is unchanged.
  if (size.cx == item_size_.cx && size.cy == item_size_.cy)
    return;
  item_size_ = size;
  if (owner_)
    owner_->RequestLayout();
}

void TileLayout::SetColumns(int32_t columns) {
  // Non-positive counts are ignored and the previous value is kept.
  if (columns <= 0)
    return;
  columns_ = columns;
  if (owner_)
    owner_->RequestLayout();
}

platform::SIZE TileLayout::PlaceChildren(const std::vector<Control*>& items,
                                         const platform::RECT& rect) {
  const int32_t W = rect.right - rect.left;
  // A set item width derives the column count from the available width, overriding "columns".
  if (item_size_.cx > 0)
    columns_ = W / item_size_.cx;
  if (columns_ <= 0)
    columns_ = 1;
  // Leftover width goes one pixel each to the first cells of a row: W 305 with 3 columns gives
  // cell 101 and extra 2, so the cells are 102, 102 and 101.
  const int32_t cell = W / columns_;
  int32_t extra = W % columns_;
  int32_t x = rect.left;
  int32_t y = rect.top;
  int32_t row_height = 0;
  int32_t placed = 0;
  int32_t last_row_bottom = rect.top;
  const int32_t half = child_margin_ / 2;

  for (size_t index = 0; index < items.size(); ++index) {
    Control* child = items[index];
    if (!child->IsVisible())
      continue;
    if (child->IsFloat()) {
      PlaceByAlignment(child, rect);
      continue;
    }
    int32_t cell_right = x + cell;
    if (extra > 0) {
      ++cell_right;
      --extra;
    }
    if (placed % columns_ == 0) {
      // First of a row: the row is as tall as its tallest member.
      int32_t in_row = 0;
      int32_t row_x = x;
      int32_t member_right = cell_right;
      // These are copies, so the look-ahead does not use up the real position or the spare pixels.
      int32_t row_extra = extra;
      for (size_t j = index; j < items.size() && in_row < columns_; ++j) {
        Control* member = items[j];
        if (!Flows(member))
          continue;
        if (in_row > 0) {
          member_right = row_x + cell;
          if (row_extra > 0) {
            ++member_right;
            --row_extra;
          }
        }
        const platform::RECT m = member->GetMargin();
        // A member is offered its cell less its margins and the child margin, taking only half the
        // child margin in a row's first or last column.
        int32_t width = member_right - m.right - m.left - row_x;
        const bool edge = in_row == 0 || in_row == columns_ - 1;
        width -= edge ? child_margin_ / 2 : child_margin_;
        width = ClampWidth(member, width);
        // The height is left open at 9999 so that the member reports its natural height.
        const platform::SIZE s = member->MeasureSize({width, 9999});
        const int32_t cy = ClampHeight(member, s.cy);
        row_height = std::max(row_height, m.top + cy + m.bottom);
        row_x = member_right;
        ++in_row;
      }
    }
    const platform::RECT m = child->GetMargin();
    const platform::RECT box{x + half + m.left, y + m.top, cell_right - half - m.right,
                             y + row_height};
    const int32_t box_w = box.right - box.left;
    const int32_t box_h = box.bottom - box.top;
    const platform::SIZE s = child->MeasureSize({box_w, box_h});
    // A stretch size fills the box in that direction.
    int32_t cx = s.cx == kLengthStretch ? box_w : s.cx;
    int32_t cy = s.cy == kLengthStretch ? box_h : s.cy;
    cx = ClampWidth(child, cx);
    cy = ClampHeight(child, cy);
    // The child is centred in its box: a box from 0 to 100 with cx 60 gives x0 20.
    const int32_t x0 = (box.left + box.right - cx) / 2;
    const int32_t y0 = (box.top + box.bottom - cy) / 2;
    child->SetPos({x0, y0, x0 + cx, y0 + cy});
    last_row_bottom = y + row_height;
    ++placed;
    if (placed % columns_ != 0) {
      x = cell_right;
    } else {
      x = rect.left;
      // Each new row gets the spare pixels again.
      extra = W % columns_;
      y += row_height + child_margin_;
      row_height = 0;
    }
  }
  if (placed == 0)
    return {W, 0};
  // The height runs from the top to the last row's bottom, without a margin after it.
  return {W, last_row_bottom - rect.top};
}

platform::SIZE TileLayout::MeasureChildren(const std::vector<Control*>& items,
                                           platform::SIZE available) {
  platform::SIZE size{0, 0};
  // The qualified call uses the base Control measurement, bypassing any virtual override.
  if (owner_)
    size.cx = owner_->Control::MeasureSize(available).cx;
  if (item_size_.cx > 0 && owner_) {
    columns_ = owner_->GetFixedWidth() / item_size_.cx;
    if (columns_ <= 0)
      columns_ = 1;
  }
  int32_t n = 0;
  Control* first = nullptr;
  for (Control* child : items) {
    if (!child->IsVisible())
      continue;
    if (!first)
      first = child;
    ++n;
  }
  if (n > 0) {
    // Rows are rounded up: 7 children in 3 columns make 3 rows, so the height is 3 × the first
    // child's fixed height plus vertical padding plus 2 margins.
    const int32_t rows = n / columns_ + (n % columns_ != 0 ? 1 : 0);
    size.cy = rows * first->GetFixedHeight() + padding_.top + padding_.bottom +
              (rows - 1) * child_margin_;
  }
  return size;
}

}  // namespace ui
