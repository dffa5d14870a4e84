// The font registry of SharedResources.
#include <cassert>
#include <map>
#include <memory>
#include <string>

#include "ui_foundation/font.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

namespace {

// Owns each registered font through the map, ordered by id; default_id names one of the keys or is
// empty.
struct FontRegistry {
  std::map<std::wstring, std::unique_ptr<FontEntry>> fonts;
  std::wstring default_id;
};

// A function-local static, made on first use and kept until the process ends, so ReleaseFonts only
// empties it.
FontRegistry& Registry() {
  static FontRegistry registry;
  return registry;
}

}  // namespace

#define DSKM_CHECK_UI_THREAD() assert(SharedResources::CalledOnUiThread())

const FontEntry* SharedResources::RegisterFont(const std::wstring& id,
                                               const std::wstring& face_name, int size,
                                               bool bold, bool underline, bool italic,
                                               bool is_default) {
  DSKM_CHECK_UI_THREAD();
  FontRegistry& registry = Registry();
  // An empty id takes the current count as its key: with two fonts stored that is "2", and if "2"
  // was already registered by name, that entry is returned instead of a new one.
  const std::wstring key = id.empty() ? std::to_wstring(registry.fonts.size()) : id;
  auto it = registry.fonts.find(key);
  if (it == registry.fonts.end()) {
    const std::wstring& face = face_name == L"system" ? kSystemFontFace : face_name;
    it = registry.fonts
             .emplace(key, std::make_unique<FontEntry>(face, size, bold, underline, italic))
             .first;
  }
  // Runs for new and existing keys alike, so a repeated registration can still move the default.
  if (is_default)
    registry.default_id = key;
  return it->second.get();
}

const FontEntry* SharedResources::FindFont(const std::wstring& id) {
  DSKM_CHECK_UI_THREAD();
  FontRegistry& registry = Registry();
  // An empty id looks up default_id; stored keys are never empty, so with no default set the
  // result is null.
  auto it = registry.fonts.find(id.empty() ? registry.default_id : id);
  return it == registry.fonts.end() ? nullptr : it->second.get();
}

const std::wstring& SharedResources::DefaultFontId() {
  DSKM_CHECK_UI_THREAD();
  return Registry().default_id;
}

void SharedResources::ReleaseFonts() {
  DSKM_CHECK_UI_THREAD();
  FontRegistry& registry = Registry();
  registry.fonts.clear();
  registry.default_id.clear();
}

}  // namespace ui
