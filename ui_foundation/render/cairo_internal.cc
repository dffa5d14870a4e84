#include "ui_foundation/render/cairo_internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/rect.h"
#include "platform/window.h"
#include "ui_foundation/render/cairo_shapes.h"

namespace ui {

namespace {

// Derived copies per bitmap: enough for a full-screen background and the
// pieces of many buttons, small beside the surfaces themselves.
constexpr size_t kDerivedBudget = 64u << 20;

// A rectangle as one number, 16 bits a side: answers about pixels are asked
// for every piece of every draw, so their keys allocate nothing.
uint64_t PackRect(const platform::RECT& r) {
  return (static_cast<uint64_t>(r.left & 0xFFFF) << 48) |
         (static_cast<uint64_t>(r.top & 0xFFFF) << 32) |
         (static_cast<uint64_t>(r.right & 0xFFFF) << 16) | static_cast<uint64_t>(r.bottom & 0xFFFF);
}

}  // namespace

namespace {

// Records holding a big derived copy, and the thread that drew with it: only
// that thread may let it go.
std::mutex g_big_mutex;
std::map<const BitmapRecord*, std::thread::id>& BigHolders() {
  static auto* holders = new std::map<const BitmapRecord*, std::thread::id>;
  return *holders;
}

}  // namespace

void ReleaseBigDerivedCopies() {
  // Held throughout: a record going away on another thread waits in Invalidate.
  std::lock_guard<std::mutex> lock(g_big_mutex);
  auto& holders = BigHolders();
  for (auto it = holders.begin(); it != holders.end();) {
    if (it->second == std::this_thread::get_id()) {
      const_cast<BitmapRecord*>(it->first)->DropBigDerived();
      it = holders.erase(it);
    } else {
      ++it;
    }
  }
}

void BitmapRecord::DropBigDerived() {
  for (auto it = derived_.begin(); it != derived_.end();) {
    if (it->bytes > kBigDerivedBytes) {
      derived_bytes_ -= it->bytes;
      cairo_surface_destroy(it->surface);
      it = derived_.erase(it);
    } else {
      ++it;
    }
  }
}

BitmapRecord::~BitmapRecord() {
  Invalidate();
  if (surface)
    cairo_surface_destroy(surface);
}

int BitmapRecord::Width() const {
  return surface ? cairo_image_surface_get_width(surface) : 0;
}

int BitmapRecord::Height() const {
  return surface ? cairo_image_surface_get_height(surface) : 0;
}

uint8_t* BitmapRecord::Pixels() const {
  return surface ? cairo_image_surface_get_data(surface) : nullptr;
}

void BitmapRecord::Invalidate() {
  {
    std::lock_guard<std::mutex> lock(g_big_mutex);
    BigHolders().erase(this);
  }
  for (DerivedSurface& d : derived_)
    cairo_surface_destroy(d.surface);
  derived_.clear();
  derived_bytes_ = 0;
  opaque_known_ = false;
  clear_.clear();
}

platform::RECT BitmapRecord::Inside(const platform::RECT& rect) const {
  platform::RECT inside;
  platform::IntersectRect(&inside, rect, platform::RECT{0, 0, Width(), Height()});
  return inside;
}

bool BitmapRecord::EveryAlphaIs(const platform::RECT& inside, uint8_t alpha) const {
  cairo_surface_flush(surface);
  const uint8_t* pixels = Pixels();
  const int stride = Width() * 4;
  for (int y = inside.top; y < inside.bottom; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    for (int x = inside.left; x < inside.right; ++x) {
      if (row[x * 4 + 3] != alpha)
        return false;
    }
  }
  return true;
}

bool BitmapRecord::IsClear(const platform::RECT& rect) {
  const platform::RECT inside = Inside(rect);
  const uint64_t key = PackRect(inside);
  for (const auto& [known, answer] : clear_) {
    if (known == key)
      return answer;
  }
  const bool clear = EveryAlphaIs(inside, 0);
  clear_.emplace_back(key, clear);
  return clear;
}

bool BitmapRecord::IsOpaque(const platform::RECT& rect) {
  // An empty overlap reads no pixel whatever its edges: opaque.
  const platform::RECT inside = Inside(rect);
  const uint64_t key = PackRect(inside);
  if (opaque_known_ && key == opaque_key_)
    return opaque_value_;
  opaque_known_ = true;
  opaque_key_ = key;
  opaque_value_ = EveryAlphaIs(inside, 255);
  return opaque_value_;
}

DerivedSurface* BitmapRecord::FindDerived(const std::string& key) {
  for (auto it = derived_.begin(); it != derived_.end(); ++it) {
    if (it->key == key) {
      derived_.splice(derived_.begin(), derived_, it);
      return &derived_.front();
    }
  }
  return nullptr;
}

DerivedSurface* BitmapRecord::AddDerived(std::string key, cairo_surface_t* derived,
                                         bool opaque) {
  const size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(derived)) *
                       cairo_image_surface_get_height(derived);
  while (!derived_.empty() && derived_bytes_ + bytes > kDerivedBudget) {
    derived_bytes_ -= derived_.back().bytes;
    cairo_surface_destroy(derived_.back().surface);
    derived_.pop_back();
  }
  derived_.push_front(DerivedSurface{std::move(key), derived, opaque, bytes});
  derived_bytes_ += bytes;
  if (bytes > kBigDerivedBytes) {
    std::lock_guard<std::mutex> lock(g_big_mutex);
    BigHolders()[this] = std::this_thread::get_id();
  }
  return &derived_.front();
}

namespace {

const cairo_user_data_key_t kSurfaceMemoryKey{};

// A surface over the port's memory for `window`, which goes back to the port
// with the surface; null where the port has none.
cairo_surface_t* SurfaceInWindowMemory(platform::HWND window, int width, int height) {
  uint8_t* pixels = platform::AllocateSurfaceMemory(window, width, height);
  if (!pixels)
    return nullptr;
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kSurfaceMemoryKey, pixels, [](void* data) {
        platform::FreeSurfaceMemory(static_cast<uint8_t*>(data));
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    platform::FreeSurfaceMemory(pixels);
    return nullptr;
  }
  return surface;
}

}  // namespace

BitmapRecord* NewBitmapRecord(int width, int height, platform::HWND present_to) {
  // Beyond this Cairo cannot draw; refusing early also keeps width * height * 4
  // far from overflow.
  constexpr int kMaxSide = 32767;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return nullptr;
  cairo_surface_t* surface = present_to ? SurfaceInWindowMemory(present_to, width, height) : nullptr;
  if (!surface)
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_stride(surface) != width * 4) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  // New image surfaces are zero-filled already; be explicit, callers rely on it.
  std::memset(cairo_image_surface_get_data(surface), 0,
              static_cast<size_t>(width) * height * 4);
  cairo_surface_mark_dirty(surface);
  auto* record = new BitmapRecord;
  record->surface = surface;
  return record;
}

void DeleteBitmap(HBITMAP bitmap) {
  delete bitmap;
}

void DrawingContextRecord::Attach(BitmapRecord* record) {
  cr.reset();
  bitmap = record;
  if (!record)
    return;
  cr.reset(cairo_create(record->surface));
  cairo_t* c = cr.get();
  // Rebuild the save stack level by level: each level's clips, then the
  // origin that level had when the next one was pushed.
  const int depth = SaveDepth();
  size_t next = 0;
  for (int level = 0; level <= depth; ++level) {
    cairo_identity_matrix(c);
    for (; next < clips_.size() && clips_[next].level == level; ++next)
      ApplyClip(clips_[next]);
    const platform::POINT o = level < depth ? saved_origins_[level] : origin_;
    cairo_translate(c, -o.x, -o.y);
    if (level < depth)
      cairo_save(c);
  }
}

void DrawingContextRecord::SetOrigin(int x, int y) {
  origin_ = {x, y};
  if (!cr)
    return;
  cairo_identity_matrix(cr.get());
  cairo_translate(cr.get(), -x, -y);
}

int DrawingContextRecord::Save() {
  saved_origins_.push_back(origin_);
  if (cr)
    cairo_save(cr.get());
  return SaveDepth();
}

bool DrawingContextRecord::Restore() {
  if (saved_origins_.empty())
    return false;
  if (cr)
    cairo_restore(cr.get());
  origin_ = saved_origins_.back();
  saved_origins_.pop_back();
  const int depth = SaveDepth();
  while (!clips_.empty() && clips_.back().level > depth)
    clips_.pop_back();
  return true;
}

void DrawingContextRecord::Clip(const platform::RECT& rect, bool round, int corner_width,
                                int corner_height) {
  platform::RECT surface_rect = rect;
  platform::OffsetRect(&surface_rect, -origin_.x, -origin_.y);
  clips_.push_back(ClipShape{surface_rect, round, corner_width, corner_height, SaveDepth()});
  if (cr)
    ApplyClip(clips_.back());
}

void DrawingContextRecord::ApplyClip(const ClipShape& shape) {
  cairo_t* c = cr.get();
  cairo_matrix_t matrix;
  cairo_get_matrix(c, &matrix);
  cairo_identity_matrix(c);
  cairo_new_path(c);
  const platform::RECT& r = shape.rect;
  const int width = std::max(0, platform::RectWidth(r));
  const int height = std::max(0, platform::RectHeight(r));
  const cairo_antialias_t antialias = cairo_get_antialias(c);
  if (shape.round) {
    // Exactly the rectangle: the "+1" of the Win32 recipe only made up for
    // its round regions stopping one pixel short on the right and bottom.
    AddRoundRectPath(c, r.left, r.top, width, height, shape.corner_width,
                     shape.corner_height);
    // Region edges are whole pixels.
    cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
  } else {
    cairo_rectangle(c, r.left, r.top, width, height);
  }
  cairo_clip(c);
  cairo_set_antialias(c, antialias);
  cairo_set_matrix(c, &matrix);
}

void SetSourceColor(cairo_t* cr, uint32_t color) {
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                        (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
}

uint32_t FadeColor(uint32_t color, uint8_t fade) {
  if (fade == 255)
    return color;
  const uint32_t alpha = ((color >> 24) & 0xFF) * fade / 255;
  return (alpha << 24) | (color & 0x00FFFFFF);
}

}  // namespace ui
