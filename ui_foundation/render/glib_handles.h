// Owners for GLib objects (.cc files only): every GObject (layouts, contexts,
// fonts, picture loaders and animations) is released through GObjectPtr.
#ifndef UI_FOUNDATION_RENDER_GLIB_HANDLES_H_
#define UI_FOUNDATION_RENDER_GLIB_HANDLES_H_

#include <glib-object.h>

#include <memory>

namespace ui {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
template <typename T>
using GMemoryPtr = std::unique_ptr<T, GFree>;

}  // namespace ui

#endif  // UI_FOUNDATION_RENDER_GLIB_HANDLES_H_
