/*
 * Caches laid-out Pango text in a most-recently-used list of at most kMaxEntries entries. Lookups
 * go through a hash map that holds list iterators. Get builds a string key from the font serial,
 * the request fields and the text. On a hit it moves the entry to the front; on a miss it creates
 * a layout, measures it, evicts the oldest entry when the list is full and inserts the new entry
 * at the front. The cache owns each layout and its PangoContext, and unrefs them on destruction.
 */
#include "ui_foundation/render/text_layout_cache.h"

#include "ui_foundation/font.h"
#include "ui_foundation/render/font_internal.h"
#include "ui_foundation/render/pango_setup.h"

namespace ui {

namespace {

// Several windows' worth of labels.
constexpr size_t kMaxEntries = 1024;

}  // namespace

TextLayoutCache::TextLayoutCache() : context_(NewTextContext()) {}

TextLayoutCache::~TextLayoutCache() {
  for (Entry& e : entries_)
    g_object_unref(e.block.layout);
  g_object_unref(context_);
}

const TextBlock& TextLayoutCache::Get(const std::string& utf8, const FontEntry& font,
                                      const TextLayoutRequest& request) {
  std::string key;
  key.reserve(utf8.size() + 64);
  // Every request field that changes the layout is part of the key. Two strings differing only in
  // width or wrap therefore get separate entries.
  key += std::to_string(font.serial) + '|' + std::to_string(request.width) + '|' +
         (request.wrap ? 'w' : '-') + (request.ellipsize ? 'e' : '-') + '|' +
         std::to_string(request.ellipsize_height) + '|' +
         std::to_string(static_cast<int>(request.alignment)) + '|' + utf8;
  auto found = index_.find(key);
  if (found != index_.end()) {
    // splice moves the list node without invalidating iterators, so the iterator stored in index_
    // stays valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return entries_.front().block;
  }

  PangoLayout* layout = pango_layout_new(context_);
  pango_layout_set_font_description(layout, PangoDescriptionOf(font));
  if (font.underline) {
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
  }
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  pango_layout_set_alignment(layout, request.alignment);
  // A width is set only for wrapping or ellipsizing. Otherwise the layout stays unbounded, and
  // lines break only at newlines in the text.
  if (request.width >= 0 && (request.wrap || request.ellipsize)) {
    pango_layout_set_width(layout, request.width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  if (request.ellipsize) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_height(layout, request.ellipsize_height < 0
                                        ? -1
                                        : request.ellipsize_height * PANGO_SCALE);
  }

  TextBlock block;
  block.layout = layout;
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  block.x = static_cast<double>(logical.x) / PANGO_SCALE;
  block.y = static_cast<double>(logical.y) / PANGO_SCALE;
  block.width = static_cast<double>(logical.width) / PANGO_SCALE;
  block.height = static_cast<double>(logical.height) / PANGO_SCALE;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoRectangle line;
    pango_layout_iter_get_line_extents(iter, nullptr, &line);
    // Line extents are in Pango units, where PANGO_SCALE is 1024 per pixel. A line at y 0 with
    // height 17408 records a bottom of 17.0.
    block.line_bottoms.push_back(static_cast<double>(line.y + line.height) / PANGO_SCALE);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);

  // Evicts before inserting, so the list never exceeds kMaxEntries. The index entry is erased
  // while the back entry's key still exists.
  if (entries_.size() >= kMaxEntries) {
    index_.erase(entries_.back().key);
    g_object_unref(entries_.back().block.layout);
    entries_.pop_back();
  }
  // The entry copies key before index_ takes it by move. In the other order, the entry's key would
  // be moved-from, and a later eviction could not find its index entry.
  entries_.push_front(Entry{key, std::move(block)});
  index_[std::move(key)] = entries_.begin();
  return entries_.front().block;
}

}  // namespace ui
