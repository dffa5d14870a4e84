// The Pango side of a FontEntry, for the .cc files that lay text out with it.
#ifndef UI_FOUNDATION_RENDER_FONT_INTERNAL_H_
#define UI_FOUNDATION_RENDER_FONT_INTERNAL_H_

#include <pango/pango.h>

#include "ui_foundation/font.h"
#include "ui_foundation/render/pango_handles.h"

namespace ui {

struct FontHandle {
  PangoFontDescriptionPtr description;
};

// Never null for a constructed entry; owned by |font|.
inline PangoFontDescription* PangoDescriptionOf(const FontEntry& font) {
  return font.handle->description.get();
}

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_FONT_INTERNAL_H_
