/*
 * Builds a Pango font description for each FontEntry and fills its Windows-style text metrics from
 * Pango's metrics, rounding Pango units to whole pixels. The constructor does all of this once, so
 * metrics and description stay as they were built. ResolvedFace and MissingGlyphs each make a
 * fresh text context and ask Pango, for an existing entry, which family actually loads and how
 * many characters of a text have no glyph. FallbackFont hands out one shared entry in the system
 * face at the fallback size.
 */
#include "ui_foundation/font.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/utf8.h"
#include "ui_foundation/render/cairo_internal.h"
#include "ui_foundation/render/font_internal.h"
#include "ui_foundation/render/pango_setup.h"

namespace ui {

const wchar_t kSystemFontFace[] = L"WenQuanYi Micro Hei";

namespace {

// Pixel size used in place of any size that is zero or negative.
constexpr int kFallbackSize = 12;

// Rounds to the nearest pixel: with PANGO_SCALE at 1024, 1536 units give (1536 + 512) / 1024 = 2.
int PangoToPixels(int units) {
  return (units + PANGO_SCALE / 2) / PANGO_SCALE;
}

// Width in pixels of the logical rectangle of |text| laid out on one line in |description|.
int TextWidth(PangoContext* context, PangoFontDescription* description,
              const char* text) {
  GObjectPtr<PangoLayout> layout(pango_layout_new(context));
  pango_layout_set_font_description(layout.get(), description);
  pango_layout_set_text(layout.get(), text, -1);
  PangoRectangle logical;
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  return PangoToPixels(logical.width);
}

}  // namespace

FontEntry::FontEntry(const std::wstring& face_name, int font_size, bool is_bold,
                     bool is_underline, bool is_italic)
    : face(face_name),
      size(font_size),
      bold(is_bold),
      underline(is_underline),
      italic(is_italic) {
  // Counts constructions over the whole run, so the first entry gets serial 1 and later ones get
  // increasing serials even when their fields are equal.
  static uint64_t next_serial = 0;
  serial = ++next_serial;
  handle = std::make_unique<FontHandle>();
  handle->description.reset(pango_font_description_new());
  PangoFontDescription* description = handle->description.get();
  pango_font_description_set_family(description, platform::WideToUtf8(face).c_str());
  // Absolute size means the value is taken as pixels, scaled to Pango units.
  pango_font_description_set_absolute_size(
      description, static_cast<double>(size > 0 ? size : kFallbackSize) * PANGO_SCALE);
  pango_font_description_set_weight(description,
                                    bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(description,
                                   italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

  // Metrics are taken for English, so ascent and descent follow Latin text.
  GObjectPtr<PangoContext> context(NewTextContext());
  PangoFontMetricsPtr m(pango_context_get_metrics(context.get(), description,
                                               pango_language_from_string("en")));
  metrics.tmAscent = PangoToPixels(pango_font_metrics_get_ascent(m.get()));
  metrics.tmDescent = PangoToPixels(pango_font_metrics_get_descent(m.get()));
  // Height is ascent plus descent; for size 12 with ascent 11 and descent 3 it is 14, giving an
  // internal leading of 2. External leading is whatever Pango's line height adds beyond that, and
  // is clamped at zero.
  metrics.tmHeight = metrics.tmAscent + metrics.tmDescent;
  metrics.tmInternalLeading =
      std::max(0, metrics.tmHeight - (size > 0 ? size : kFallbackSize));
  metrics.tmExternalLeading =
      std::max(0, PangoToPixels(pango_font_metrics_get_height(m.get())) - metrics.tmHeight);
  metrics.tmAveCharWidth =
      PangoToPixels(pango_font_metrics_get_approximate_char_width(m.get()));
  // The widest of a Latin capital, a CJK character and the average width, so the maximum is never
  // below the average.
  metrics.tmMaxCharWidth = std::max({TextWidth(context.get(), description, "W"),
                                     TextWidth(context.get(), description, "测"),
                                     metrics.tmAveCharWidth});
}

FontEntry::~FontEntry() = default;

// The family Pango really picked for the entry's description, or empty when no font loads or it
// has no family name. The UTF-8 name is widened to UCS-4 and copied code point by code point.
std::wstring ResolvedFace(const FontEntry& font) {
  GObjectPtr<PangoContext> context(NewTextContext());
  GObjectPtr<PangoFont> loaded(pango_context_load_font(context.get(), PangoDescriptionOf(font)));
  std::wstring family;
  if (loaded) {
    PangoFontDescriptionPtr actual(pango_font_describe(loaded.get()));
    if (const char* name = pango_font_description_get_family(actual.get())) {
      glong length = 0;
      GMemoryPtr<gunichar> wide(g_utf8_to_ucs4(name, -1, nullptr, &length, nullptr));
      if (wide)
        family.assign(wide.get(), wide.get() + length);
    }
  }
  return family;
}

// Zero when every character of |text| has a glyph in the font Pango picks.
int MissingGlyphs(const FontEntry& font, const std::wstring& text) {
  GObjectPtr<PangoContext> context(NewTextContext());
  GObjectPtr<PangoLayout> layout(pango_layout_new(context.get()));
  pango_layout_set_font_description(layout.get(), PangoDescriptionOf(font));
  const std::string utf8 = platform::WideToUtf8(text);
  // The byte length is passed explicitly rather than relying on a terminator.
  pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
  return pango_layout_get_unknown_glyphs_count(layout.get());
}

const FontEntry& FallbackFont() {
  // Built on the first call and never deleted, so the reference stays valid until the program
  // exits.
  static const FontEntry* const fallback =
      new FontEntry(kSystemFontFace, kFallbackSize, false, false, false);
  return *fallback;
}

}  // namespace ui
