/*
 * Holds process-wide UI registries in one State that is never destroyed: resource directory,
 * control factory, text colours, style classes, pictures, layout readers, render factory, language
 * text and DPI settings. They are reached through static SharedResources methods, most of which
 * assert they run on the thread the ThreadChecker is bound to. Pictures are shared through the
 * cache by weak reference and removed by their deleter when the last owner lets go. Initialize
 * creates the render factory and loads global.xml through the layout reader factory, which must
 * already be set. ReleaseAll drops the factory and fonts and frees the thread binding.
 */
#include "ui_foundation/shared_resources.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <limits>
#include <map>

#include "ui_foundation/image_info.h"
#include "ui_foundation/image_spec.h"
#include "ui_foundation/language_table.h"
#include "platform/thread_checker.h"
#include "platform/utf8.h"
#include "ui_foundation/render/render_factory_cairo.h"

namespace ui {

namespace {

// A weak pointer, so the cache alone never keeps a picture alive.
struct CachedImage {
  std::weak_ptr<ImageInfo> picture;
  // Identifies the picture the entry was made for, so a releaser never drops
  // an entry that already names a newer picture.
  const ImageInfo* owner = nullptr;
};

// Defaults: a DPI scale of 100 with adaptation off, so ScaleInt returns its input until both are
// changed.
struct State {
  std::wstring resource_directory;
  ControlFactory control_factory;
  std::map<std::wstring, uint32_t> text_colors;
  std::wstring default_text_color_name = L"textdefaultcolor";
  std::wstring default_disabled_text_color_name = L"textdefaultdisablecolor";
  std::map<std::wstring, std::wstring> style_classes;
  std::map<std::wstring, CachedImage> image_cache;
  LayoutReaderFactory layout_reader_factory;
  std::map<std::wstring, std::unique_ptr<ILayoutReader>> layout_cache;
  std::unique_ptr<IRenderFactory> render_factory;
  LanguageTable language;
  int dpi_scale = 100;
  bool dpi_adaptation = false;
};

// Never destroyed: pictures held by objects that outlive static destruction
// still find the cache when they are released.
State& state() {
  static State* s = new State;
  return *s;
}

// The registries have no locks. Bound to the first thread that uses them;
// ReleaseAll lets another take over.
platform::ThreadChecker& UiThreadChecker() {
  static platform::ThreadChecker* checker = new platform::ThreadChecker;
  return *checker;
}

// The deleter of every picture handed out by AcquireImage. It removes the cache entry only when it
// still belongs to this picture, then frees the picture.
void ReleaseImage(ImageInfo* picture) {
  if (picture->cached() && !picture->key().empty()) {
    auto& cache = state().image_cache;
    auto it = cache.find(picture->key());
    if (it != cache.end() && it->second.owner == picture)
      cache.erase(it);
  }
  delete picture;
}

}  // namespace

// assert is compiled out when NDEBUG is defined, so the thread check only runs in builds where
// asserts are active.
#define DSKM_CHECK_UI_THREAD() assert(SharedResources::CalledOnUiThread())

// Computes a * b / c in 64 bits and returns -1 when c is 0 or the result leaves int32 range.
// Example: MulDiv(3, 150, 100) gives (450 + 50) / 100 = 5, and MulDiv(-3, 150, 100) gives (-450 -
// 50) / 100 = -5.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0)
    return -1;
  int64_t product = int64_t{a} * b;
  int64_t divisor = c;
  // A negative divisor is moved into the product, so the rounding below only ever divides by a
  // positive number.
  if (divisor < 0) {
    product = -product;
    divisor = -divisor;
  }
  // Round half away from zero.
  int64_t result = product >= 0 ? (product + divisor / 2) / divisor
                                : (product - divisor / 2) / divisor;
  if (result > std::numeric_limits<int32_t>::max() ||
      result < std::numeric_limits<int32_t>::min()) {
    return -1;
  }
  return static_cast<int32_t>(result);
}

const std::wstring& SharedResources::ResourceDirectory() {
  DSKM_CHECK_UI_THREAD();
  return state().resource_directory;
}

void SharedResources::SetResourceDirectory(const std::wstring& path) {
  DSKM_CHECK_UI_THREAD();
  std::wstring& dir = state().resource_directory;
  dir = path;
  // An empty path stays empty. Otherwise a '/' is appended unless the path already ends in '/' or
  // '\\'.
  if (!dir.empty() && dir.back() != L'/' && dir.back() != L'\\')
    dir += L'/';
}

void SharedResources::Initialize(const std::wstring& resource_root,
                                 const ControlFactory& control_factory,
                                 const std::wstring& theme,
                                 const std::wstring& language) {
  DSKM_CHECK_UI_THREAD();
  State& s = state();
  s.render_factory = std::make_unique<RenderFactory_Cairo>();
  // resource_root and theme are joined with no separator added between them; only the end of the
  // result gets a '/'.
  SetResourceDirectory(resource_root + theme);
  s.control_factory = control_factory;
  // The control factory is stored before global.xml is loaded. Without a layout reader factory, or
  // when it returns no reader, the global resources are skipped silently.
  if (s.layout_reader_factory) {
    if (std::unique_ptr<ILayoutReader> reader = s.layout_reader_factory())
      reader->LoadSharedResources(L"global.xml");
  }
  LoadLanguageFile(resource_root + language + L"/gdstrings.ini");
}

void SharedResources::ReleaseAll() {
  DSKM_CHECK_UI_THREAD();
  // After this, RenderFactory returns null until Initialize runs again.
  state().render_factory.reset();
  ReleaseFonts();
  UiThreadChecker().DetachFromThread();
}

bool SharedResources::CalledOnUiThread() {
  return UiThreadChecker().CalledOnValidThread();
}

Control* SharedResources::CreateCustomControl(const std::wstring& name) {
  DSKM_CHECK_UI_THREAD();
  const ControlFactory& factory = state().control_factory;
  return factory ? factory(name) : nullptr;
}

void SharedResources::RegisterTextColor(const std::wstring& name, const std::wstring& text) {
  DSKM_CHECK_UI_THREAD();
  if (text.empty())
    return;
  // Parsed when registered: later lookups return the stored number. An empty text leaves any
  // earlier colour for the name in place.
  state().text_colors[name] = ParseTextColor(text);
}

uint32_t SharedResources::ParseTextColor(std::wstring_view text) {
  if (text.empty())
    return 0;
  size_t pos = 0;
  // The first character is skipped, whatever it is, and the rest is passed to ReadUnsignedLong
  // with base 16. The end position it reports is not used.
  return ReadUnsignedLong(text.substr(1), &pos, 16);
}

uint32_t SharedResources::TextColor(const std::wstring& name) {
  DSKM_CHECK_UI_THREAD();
  const auto& colors = state().text_colors;
  auto it = colors.find(name);
  // An unknown name yields 0.
  return it == colors.end() ? 0 : it->second;
}

const std::wstring& SharedResources::DefaultTextColorName() {
  DSKM_CHECK_UI_THREAD();
  return state().default_text_color_name;
}

void SharedResources::SetDefaultTextColorName(const std::wstring& name) {
  DSKM_CHECK_UI_THREAD();
  state().default_text_color_name = name;
}

const std::wstring& SharedResources::DefaultDisabledTextColorName() {
  DSKM_CHECK_UI_THREAD();
  return state().default_disabled_text_color_name;
}

void SharedResources::SetDefaultDisabledTextColorName(const std::wstring& name) {
  DSKM_CHECK_UI_THREAD();
  state().default_disabled_text_color_name = name;
}

void SharedResources::RegisterStyleClass(const std::wstring& name,
                                         const std::wstring& attribute_list) {
  DSKM_CHECK_UI_THREAD();
  state().style_classes[name] = attribute_list;
}

std::wstring SharedResources::StyleClassAttributes(const std::wstring& name) {
  DSKM_CHECK_UI_THREAD();
  const auto& classes = state().style_classes;
  auto it = classes.find(name);
  return it == classes.end() ? std::wstring() : it->second;
}

// Installed while the program loads, before any thread is the UI thread:
// checking here would bind the UI thread to the loading one.
void SharedResources::SetLayoutReaderFactory(LayoutReaderFactory factory) {
  state().layout_reader_factory = std::move(factory);
}

Control* SharedResources::InstantiateLayout(const std::wstring& file_name,
                                            const ControlFactory& control_factory) {
  DSKM_CHECK_UI_THREAD();
  State& s = state();
  auto it = s.layout_cache.find(file_name);
  // A cached reader builds the layout again with the caller's control factory, without reading the
  // file again.
  if (it != s.layout_cache.end())
    return it->second->BuildAgain(control_factory);
  if (!s.layout_reader_factory)
    return nullptr;
  std::unique_ptr<ILayoutReader> reader = s.layout_reader_factory();
  if (!reader)
    return nullptr;
  Control* root = reader->Build(file_name, control_factory);
  // The reader is kept only when Build produced a root. After a failure, the next call creates a
  // new reader and tries the file again.
  if (root)
    s.layout_cache[file_name] = std::move(reader);
  return root;
}

void SharedResources::ClearLayoutCache() {
  DSKM_CHECK_UI_THREAD();
  state().layout_cache.clear();
}

int SharedResources::DpiScale() {
  DSKM_CHECK_UI_THREAD();
  return state().dpi_scale;
}

void SharedResources::SetDpiScale(int percent) {
  DSKM_CHECK_UI_THREAD();
  state().dpi_scale = percent;
}

bool SharedResources::DpiAdaptation() {
  DSKM_CHECK_UI_THREAD();
  return state().dpi_adaptation;
}

void SharedResources::SetDpiAdaptation(bool on) {
  DSKM_CHECK_UI_THREAD();
  state().dpi_adaptation = on;
}

int32_t SharedResources::ScaleInt(int32_t n) {
  DSKM_CHECK_UI_THREAD();
  const State& s = state();
  // Scaling applies only when adaptation is on and the scale differs from 100.
  if (!s.dpi_adaptation || s.dpi_scale == 100)
    return n;
  return MulDiv(n, s.dpi_scale, 100);
}

platform::RECT SharedResources::ScaleRect(const platform::RECT& rect) {
  DSKM_CHECK_UI_THREAD();
  // Through 64 bits: a width of an extreme rectangle does not fit 32.
  auto span = [](int32_t from, int32_t to) {
    int64_t d = int64_t{to} - from;
    return static_cast<int32_t>(std::clamp<int64_t>(d, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  // Width and height are scaled on their own, and right and bottom are derived from them, so a
  // rectangle's size scales the same wherever it sits. At 150%, {1, 1, 4, 4} becomes left 2 and
  // width 5 (from 3), giving right 7. Scaling right directly would give 6 and a width of 4.
  int32_t width = ScaleInt(span(rect.left, rect.right));
  int32_t height = ScaleInt(span(rect.top, rect.bottom));
  platform::RECT scaled;
  scaled.left = ScaleInt(rect.left);
  scaled.top = ScaleInt(rect.top);
  scaled.right = static_cast<int32_t>(int64_t{scaled.left} + width);
  scaled.bottom = static_cast<int32_t>(int64_t{scaled.top} + height);
  return scaled;
}

std::wstring SharedResources::LanguageText(const std::wstring& id) {
  DSKM_CHECK_UI_THREAD();
  // An empty id returns empty text without consulting the language table.
  if (id.empty())
    return std::wstring();
  return state().language.Text(id);
}

bool SharedResources::LoadLanguageFile(const std::wstring& path) {
  DSKM_CHECK_UI_THREAD();
  return state().language.LoadFromFile(platform::WideToUtf8(path));
}

IRenderFactory* SharedResources::RenderFactory() {
  DSKM_CHECK_UI_THREAD();
  return state().render_factory.get();
}

// Turns every backslash into a slash and collapses runs of slashes. "a\\\\b//c" becomes "a/b/c",
// so the different spellings of one path share a cache entry. No thread check is done here.
std::wstring SharedResources::NormalizeImagePath(const std::wstring& path) {
  std::wstring key;
  key.reserve(path.size());
  for (wchar_t c : path) {
    if (c == L'\\')
      c = L'/';
    if (c == L'/' && !key.empty() && key.back() == L'/')
      continue;
    key += c;
  }
  return key;
}

std::shared_ptr<ImageInfo> SharedResources::AcquireImage(const std::wstring& path) {
  DSKM_CHECK_UI_THREAD();
  std::wstring key = NormalizeImagePath(path);
  if (std::shared_ptr<ImageInfo> alive = FindCachedImage(key))
    return alive;
  std::unique_ptr<ImageInfo> loaded = ImageInfo::LoadFromFile(key);
  if (!loaded)
    return nullptr;
  // Marking the picture as cached makes ReleaseImage look for its entry. The raw pointer is kept
  // to compare owners there.
  loaded->cached_ = true;
  const ImageInfo* owner = loaded.get();
  std::shared_ptr<ImageInfo> picture(loaded.release(), &ReleaseImage);
  // Overwrites any entry for the key whose picture has expired.
  state().image_cache[key] = CachedImage{picture, owner};
  return picture;
}

std::shared_ptr<ImageInfo> SharedResources::FindCachedImage(const std::wstring& path) {
  DSKM_CHECK_UI_THREAD();
  const auto& cache = state().image_cache;
  auto it = cache.find(NormalizeImagePath(path));
  // Null both for an unknown path and for an entry whose picture has already been released.
  return it == cache.end() ? nullptr : it->second.picture.lock();
}

void SharedResources::ReleaseUnusedPictures(std::chrono::milliseconds unused_for) {
  DSKM_CHECK_UI_THREAD();
  // Pictures are passed the time point unused_for before now. Entries whose pictures have already
  // expired are skipped.
  const auto since = ImageInfo::Clock::now() - unused_for;
  for (auto& [key, entry] : state().image_cache) {
    if (std::shared_ptr<ImageInfo> picture = entry.picture.lock())
      picture->ReleasePixelsUnusedSince(since);
  }
}

}  // namespace ui
