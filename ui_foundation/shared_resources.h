// Process-wide registries of the user interface: the resource directory, fonts,
// named text colours, style classes, the image cache, the render factory, the
// control factory and the language texts. UI thread only; no locks.
#ifndef UI_FOUNDATION_SHARED_RESOURCES_H_
#define UI_FOUNDATION_SHARED_RESOURCES_H_

#include <string>

namespace ui {

class SharedResources {
 public:
  SharedResources() = delete;

  // The folder of the current theme; ends in "/" (or "\") once set.
  static const std::wstring& ResourceDirectory();
  // Stores |path|, appending "/" when it is non-empty and ends in neither "/" nor "\".
  static void SetResourceDirectory(const std::wstring& path);

  // --- Fonts ---------------------------------------------------------------

  // Registers a font under |id| (empty: the decimal count of fonts registered
  // so far). A |face_name| of exactly "system" becomes kSystemFontFace. The
  // first registration of an id wins: a later one keeps the stored entry but
  // still makes the id the default when |is_default|. Returns the entry stored
  // under the id, or null when the font cannot be made.
  static const struct FontEntry* RegisterFont(const std::wstring& id,
                                              const std::wstring& face_name,
                                              int size, bool bold, bool underline,
                                              bool italic, bool is_default);
  // The entry of |id| (empty: the default font id); null when not registered.
  static const struct FontEntry* FindFont(const std::wstring& id);
  static const std::wstring& DefaultFontId();
  // Destroys every font entry and empties the registry (and the default id).
  static void ReleaseFonts();

  // --- Images and rendering ------------------------------------------------
};

}  // namespace ui

#endif  // UI_FOUNDATION_SHARED_RESOURCES_H_
