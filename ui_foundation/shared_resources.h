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

  // --- Images and rendering ------------------------------------------------
};

}  // namespace ui

#endif  // UI_FOUNDATION_SHARED_RESOURCES_H_
