// Laid-out text kept for reuse: labels repaint the same strings every frame,
// and laying text out costs several times more than drawing it (.cc files
// only).
#ifndef UI_FOUNDATION_RENDER_TEXT_LAYOUT_CACHE_H_
#define UI_FOUNDATION_RENDER_TEXT_LAYOUT_CACHE_H_

#include <pango/pangocairo.h>

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

struct FontEntry;

struct TextLayoutRequest {
  int width = -1;           // Layout width in pixels; -1 for none.
  bool wrap = false;        // Break lines at |width| (words, else characters).
  bool ellipsize = false;   // End ellipsis at |width|.
  int ellipsize_height = -1;  // Pixels of lines kept when ellipsizing; -1: one per paragraph.
  PangoAlignment alignment = PANGO_ALIGN_LEFT;
};

struct TextBlock {
  PangoLayout* layout = nullptr;  // Owned by the cache.
  // Logical extent in pixels, relative to the layout's top-left.
  double x = 0, y = 0, width = 0, height = 0;
  // Bottom of each line in pixels, relative to the layout's top.
  std::vector<double> line_bottoms;
};

class TextLayoutCache {
 public:
  TextLayoutCache();
  TextLayoutCache(const TextLayoutCache&) = delete;
  TextLayoutCache& operator=(const TextLayoutCache&) = delete;
  ~TextLayoutCache();

  // The layout of |utf8| in |font| as requested; valid until the next call.
  const TextBlock& Get(const std::string& utf8, const FontEntry& font,
                       const TextLayoutRequest& request);

 private:
  struct Entry {
    std::string key;
    TextBlock block;
  };

  PangoContext* context_;
  std::list<Entry> entries_;  // Most recently used first.
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_TEXT_LAYOUT_CACHE_H_
