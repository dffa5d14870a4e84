// Process-wide registries of the user interface: the resource directory, fonts,
// named text colours, style classes, the image cache, the render factory, the
// control factory and the language texts. UI thread only; no locks.
#ifndef UI_FOUNDATION_SHARED_RESOURCES_H_
#define UI_FOUNDATION_SHARED_RESOURCES_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/win32_types.h"

namespace ui {

class Control;
class IRenderFactory;
class ImageInfo;

// The application's hook for element names the framework does not know: a new
// control, or null.
using ControlFactory = std::function<Control*(const std::wstring& name)>;

// What the registry needs of the layout builder: building layout files into
// control trees, and registering the shared fonts, colours and classes of the
// "Global" file.
class ILayoutReader {
 public:
  virtual ~ILayoutReader() = default;
  // Parses |file_name| (relative names read from the resource directory) and
  // builds its tree; the root, owned by the caller, or null.
  virtual Control* Build(const std::wstring& file_name, const ControlFactory& factory) = 0;
  // Builds a fresh tree from the document of the last successful Build,
  // without reading the file again.
  virtual Control* BuildAgain(const ControlFactory& factory) = 0;
  // Registers what the "Global" root of |file_name| declares; builds no tree.
  // A missing or malformed file registers nothing.
  virtual void LoadSharedResources(const std::wstring& file_name) = 0;
};
using LayoutReaderFactory = std::function<std::unique_ptr<ILayoutReader>()>;

// Win32 MulDiv: a * b / c through 64 bits, rounded half away from zero; -1
// when |c| is 0 or the result does not fit.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

class SharedResources {
 public:
  SharedResources() = delete;

  // The folder of the current theme; ends in "/" (or "\") once set.
  static const std::wstring& ResourceDirectory();
  // Stores |path|, appending "/" when it is non-empty and ends in neither "/" nor "\".
  static void SetResourceDirectory(const std::wstring& path);

  // --- Lifecycle -----------------------------------------------------------

  // In this order: creates the render factory (replacing any), sets the
  // resource directory to |resource_root| + |theme| (concatenated as they are,
  // so |resource_root| ends in "/"), keeps |control_factory|, registers what
  // "global.xml" of the resource directory declares (nothing when there is no
  // layout reader or no such file; not reported), and loads the language file
  // |resource_root| + |language| + "/gdstrings.ini" (a missing one leaves the
  // table empty; not reported).
  static void Initialize(const std::wstring& resource_root,
                         const ControlFactory& control_factory,
                         const std::wstring& theme, const std::wstring& language);
  // Deletes the render factory, then destroys every font. The other registries
  // stay until the process ends. Afterwards another thread may take them over.
  static void ReleaseAll();

  // --- Control factory -----------------------------------------------------

  // The control factory's result for |name|; null when no factory is set.
  static Control* CreateCustomControl(const std::wstring& name);

  // --- Text colours --------------------------------------------------------

  // Registers |name| with the value of |text|: its first character (the "#")
  // dropped, the rest read as a hexadecimal 0xAARRGGBB ("#RRGGBB" therefore
  // has alpha 0). An empty |text| registers nothing; a later registration of
  // a name replaces the value.
  static void RegisterTextColor(const std::wstring& name, const std::wstring& text);
  // The value RegisterTextColor stores for a non-empty |text|: reading stops
  // at the first character that is not a hexadecimal digit; no digits give 0;
  // more than 32 bits give 0xFFFFFFFF.
  static uint32_t ParseTextColor(std::wstring_view text);
  // The ARGB value of |name|; 0 (transparent) when not registered.
  static uint32_t TextColor(const std::wstring& name);
  // The colour names used for text when a control sets none: initially
  // "textdefaultcolor" and "textdefaultdisablecolor".
  static const std::wstring& DefaultTextColorName();
  static void SetDefaultTextColorName(const std::wstring& name);
  static const std::wstring& DefaultDisabledTextColorName();
  static void SetDefaultDisabledTextColorName(const std::wstring& name);

  // --- Style classes -------------------------------------------------------

  // Stores or replaces the attribute list of class |name|.
  static void RegisterStyleClass(const std::wstring& name, const std::wstring& attribute_list);
  // The attribute list of |name|; empty when not registered.
  static std::wstring StyleClassAttributes(const std::wstring& name);

  // --- Layouts -------------------------------------------------------------

  // Sets how layout readers are made; the layout builder installs itself here.
  // Without one, no layout can be instantiated and "global.xml" is not read.
  static void SetLayoutReaderFactory(LayoutReaderFactory factory);
  // The root of a fresh tree built from |file_name|, owned by the caller and
  // attached to nothing; null when the file gives no root. The first success
  // for a file name keeps its reader, so later calls build again from the
  // parsed document without reading the file; failures keep nothing.
  static Control* InstantiateLayout(const std::wstring& file_name,
                                    const ControlFactory& control_factory);
  // Forgets every kept layout reader.
  static void ClearLayoutCache();

  // --- DPI -----------------------------------------------------------------

  // The process-wide scale in percent (100) and the adaptation switch (off;
  // nothing in the program turns it on).
  static int DpiScale();
  static void SetDpiScale(int percent);
  static bool DpiAdaptation();
  static void SetDpiAdaptation(bool on);
  // |n| * scale / 100 (MulDiv) while adaptation is on and the scale is not
  // 100; |n| otherwise.
  static int32_t ScaleInt(int32_t n);
  // Scales left and top, width and height; right and bottom follow from them.
  static platform::RECT ScaleRect(const platform::RECT& rect);

  // --- Language ------------------------------------------------------------

  // The text of |id| with backslash-r and backslash-n turned into CR and LF;
  // empty for an empty or unknown id.
  static std::wstring LanguageText(const std::wstring& id);
  // Replaces the table with the file at |path|; false (table empty) when the
  // file cannot be opened.
  static bool LoadLanguageFile(const std::wstring& path);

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

  // The render factory created by Initialize; null before and after ReleaseAll.
  static IRenderFactory* RenderFactory();

  // The key of a picture file: every "\" becomes "/" and every run of "/"
  // one "/", so 'skin/a.png' and 'skin\a.png' name one picture.
  static std::wstring NormalizeImagePath(const std::wstring& path);
  // The shared picture of |path|, decoded once while some holder keeps it;
  // null when it cannot be decoded (nothing is cached then). The cache holds
  // no reference of its own: the entry goes when the last holder lets go.
  static std::shared_ptr<ImageInfo> AcquireImage(const std::wstring& path);
  // The picture of |path| only when it is cached and alive; never decodes.
  static std::shared_ptr<ImageInfo> FindCachedImage(const std::wstring& path);
  // Big cached pictures not drawn for |unused_for| let their pixels go
  // (ImageInfo::ReleasePixelsUnusedSince).
  static void ReleaseUnusedPictures(std::chrono::milliseconds unused_for);

 private:
  // Debug builds check with it that every caller is the one thread the
  // registries belong to: the first to use them, or to use them again after
  // ReleaseAll.
  static bool CalledOnUiThread();
};

}  // namespace ui

#endif  // UI_FOUNDATION_SHARED_RESOURCES_H_
