// Size rules the layouts share. Internal to controls/.
#ifndef CONTROLS_LAYOUT_RULES_H_
#define CONTROLS_LAYOUT_RULES_H_

#include <algorithm>
#include <cstdint>

#include "controls/control.h"

namespace ui::layout_rules {

// Raised to the minimum width; limited by the maximum only when that is 0 or
// more.
inline int32_t ClampWidth(const Control* c, int32_t cx) {
  cx = std::max(cx, c->GetMinWidth());
  if (c->GetMaxWidth() >= 0)
    cx = std::min(cx, c->GetMaxWidth());
  return cx;
}

// A maximum height always applies.
inline int32_t ClampHeight(const Control* c, int32_t cy) {
  return std::min(std::max(cy, c->GetMinHeight()), c->GetMaxHeight());
}

}  // namespace ui::layout_rules

#endif  // CONTROLS_LAYOUT_RULES_H_
