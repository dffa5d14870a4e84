/*
 * Renders text and rectangles into a TextPicture's pixel vector with Cairo and Pango, and measures
 * text with the same layout settings so that measured and drawn sizes agree. MakeLayout is the
 * shared step: the measure call runs it on a throwaway surface, and the draw calls run it on the
 * picture. Each draw call goes through WithContext, which wraps the picture's pixels in a fresh
 * Cairo surface and flushes it before returning, so the vector is the only state kept between
 * calls.
 */
#include "platform/x11/x11_text.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>

#include "platform/rect.h"
#include "platform/utf8.h"

namespace platform::x11 {

namespace {

// These deleters let unique_ptr release Cairo surfaces and contexts, GObjects and Pango font
// descriptions on every return path.
struct CairoDeleter {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct FontDeleter {
  void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};
using Context = std::unique_ptr<cairo_t, CairoDeleter>;
using Surface = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using Layout = std::unique_ptr<PangoLayout, GObjectDeleter>;
using Font = std::unique_ptr<PangoFontDescription, FontDeleter>;

// Sans resolves through fontconfig to a face that covers CJK where one is installed.
constexpr char kFont[] = "Sans 10";

Layout MakeLayout(cairo_t* cr, const std::wstring& text, int wrap_width) {
  Layout layout(pango_cairo_create_layout(cr));
  Font font(pango_font_description_from_string(kFont));
  pango_layout_set_font_description(layout.get(), font.get());
  if (wrap_width > 0) {
    // Pango widths are in Pango units, so a wrap of 420 pixels becomes 420 * PANGO_SCALE.
    pango_layout_set_width(layout.get(), wrap_width * PANGO_SCALE);
    // WORD_CHAR breaks between words, and falls back to breaking between characters when one word
    // alone is wider than the line.
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  // Pango takes UTF-8, and the byte length is passed explicitly.
  std::string utf8 = WideToUtf8(text);
  pango_layout_set_text(layout.get(), utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

// The colour is 0xAARRGGBB, and each byte is scaled to the range 0–1; for example, 0xFF202020
// gives red, green and blue of 32/255 ≈ 0.125 with alpha 1.
void SetColour(cairo_t* cr, uint32_t c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                        (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

// Runs `draw` on a Cairo context over the picture's pixels.
template <typename F>
void WithContext(TextPicture* picture, F draw) {
  // A zero-sized picture has no pixels to wrap, so nothing is drawn.
  if (picture->width <= 0 || picture->height <= 0)
    return;
  // The stride is width * 4 bytes, one uint32_t per pixel, which matches the vector's rows.
  Surface surface(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(picture->pixels.data()), CAIRO_FORMAT_ARGB32,
      picture->width, picture->height, picture->width * 4));
  {
    // The context is destroyed in this inner scope, before the flush, so the drawing is finished
    // when the surface is flushed.
    Context cr(cairo_create(surface.get()));
    draw(cr.get());
  }
  // Flushing makes Cairo's pending drawing reach the vector before the surface is released.
  cairo_surface_flush(surface.get());
}

}  // namespace

SIZE MeasureText(const std::wstring& text, int wrap_width) {
  // The 1×1 surface only supplies a context for the layout; nothing is drawn on it.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
  Context cr(cairo_create(surface.get()));
  Layout layout = MakeLayout(cr.get(), text, wrap_width);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout.get(), &w, &h);
  return SIZE{w, h};
}

void DrawText(TextPicture* picture, const std::wstring& text, int x, int y, int wrap_width,
              uint32_t colour) {
  WithContext(picture, [&](cairo_t* cr) {
    Layout layout = MakeLayout(cr, text, wrap_width);
    SetColour(cr, colour);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout.get());
  });
}

void FillRect(TextPicture* picture, RECT r, uint32_t colour) {
  WithContext(picture, [&](cairo_t* cr) {
    SetColour(cr, colour);
    // SOURCE replaces the pixels, alpha included, instead of blending over what is already there.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, r.left, r.top, RectWidth(r), RectHeight(r));
    cairo_fill(cr);
  });
}

void FrameRect(TextPicture* picture, RECT r, uint32_t colour) {
  WithContext(picture, [&](cairo_t* cr) {
    SetColour(cr, colour);
    cairo_set_line_width(cr, 1);
    // The half-pixel offsets put a 1-pixel line on pixel centres; for RECT {0,0,10,10}, the stroke
    // runs from 0.5 to 9.5 and covers exactly pixels 0 to 9.
    cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, RectWidth(r) - 1, RectHeight(r) - 1);
    cairo_stroke(cr);
  });
}

}  // namespace platform::x11
