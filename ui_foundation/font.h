// A registered font: what it was asked for, the metrics controls lay text out
// with, and the font handle text drawing uses (render/font_internal.h opens it).
#ifndef UI_FOUNDATION_FONT_H_
#define UI_FOUNDATION_FONT_H_

#include <cstdint>
#include <memory>
#include <string>

namespace ui {

struct FontHandle;

// The fields of the Win32 text-metrics record that layout and drawing use, in
// pixels.
struct TextMetrics {
  int32_t tmHeight = 0;            // ascent + descent
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;   // height minus the font size
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;      // width of an average Latin letter
  int32_t tmMaxCharWidth = 0;
};

// Face name the "system" face stands for: a CJK-capable sans face that
// fontconfig resolves on every installation we support.
extern const wchar_t kSystemFontFace[];

struct FontEntry {
  // Builds the description and measures the metrics. |face| is used as given
  // (no "system" replacement); |size| is the character height in pixels.
  FontEntry(const std::wstring& face, int size, bool bold, bool underline,
            bool italic);
  FontEntry(const FontEntry&) = delete;
  FontEntry& operator=(const FontEntry&) = delete;
  ~FontEntry();

  std::wstring face;
  int32_t size = 0;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  TextMetrics metrics;
  // Owned; never null after construction.
  std::unique_ptr<FontHandle> handle;
  // Unique per entry over the process's life, so that text laid out with an
  // entry is never mistaken for text of a later entry at the same address.
  uint64_t serial = 0;
};

// The family fontconfig resolved |font|'s face to (which differs from the
// face when it is not installed).
std::wstring ResolvedFace(const FontEntry& font);

// Characters of |text| that no installed font can draw with |font| (drawn as
// boxes).
int MissingGlyphs(const FontEntry& font, const std::wstring& text);

// The font text drawing uses for an unknown font id: kSystemFontFace, 12
// pixels, regular.
const FontEntry& FallbackFont();

}  // namespace ui

#endif  // UI_FOUNDATION_FONT_H_
