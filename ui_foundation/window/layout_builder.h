// ui::LayoutBuilder: turns a layout file into a live control tree.
//
// A builder holds one parsed document and the control factory it was given;
// it can build several trees from the same document (the layout cache keeps
// builders for that). It applies the root "Window" element's settings to the
// window being built, registers the shared fonts, colours and classes of a
// "Global" root, creates one control per control element (built-in names
// first, then the application's shared factory, then the builder's own),
// applies attributes in document order, nests children, expands "Include"
// and attaches "Event"/"BubbledEvent" handlers.
//
// Bad input: a document that does not parse builds nothing (null); unknown
// elements and attributes are skipped silently; an include that fails adds
// nothing. Includes nest at most kMaxIncludeDepth deep and one build expands
// at most kMaxIncludes of them, so a file that includes itself ends.
//
// UI thread only. Controls built are owned by their parent box or, for the
// returned root when no parent is given, by the caller.
#ifndef UI_FOUNDATION_WINDOW_LAYOUT_BUILDER_H_
#define UI_FOUNDATION_WINDOW_LAYOUT_BUILDER_H_

#include <memory>
#include <string>

#include "ui_foundation/markup_document.h"
#include "ui_foundation/shared_resources.h"

namespace ui {

class Box;
class Control;
class Window;

class LayoutBuilder : public ILayoutReader {
 public:
  static constexpr int kMaxIncludeDepth = 16;
  static constexpr int kMaxIncludes = 4096;

  LayoutBuilder();
  ~LayoutBuilder() override;

  // Parses |source| (markup text when it starts with "<", else a file name,
  // relative names read from the resource directory) and builds. Null when
  // parsing fails; otherwise BuildFromDocument's result.
  Control* Build(const std::wstring& source, const ControlFactory& factory, Window* window,
                 Box* parent, Box* target_box = nullptr);
  // Builds from the document parsed before. Returns the first control built
  // from the root's children (or |target_box|), or null. |window| may be null
  // (no window settings, no classes, controls get no window).
  Control* BuildFromDocument(const ControlFactory& factory, Window* window, Box* parent,
                             Box* target_box = nullptr);
  // Builds the children of |element| into |parent|; the first control built,
  // or null. A |parent| that is not a box stops the build at its first child.
  Control* BuildChildren(const MarkupElement& element, Control* parent, Window* window);

  // A new control for a built-in element name (exact, case-sensitive), or null.
  static Control* CreateBuiltInControl(const std::wstring& name);

  const MarkupDocument& Document() const { return document_; }

  // ILayoutReader (the shared resources' layout cache and "global.xml"):
  Control* Build(const std::wstring& file_name, const ControlFactory& factory) override;
  Control* BuildAgain(const ControlFactory& factory) override;
  void LoadSharedResources(const std::wstring& file_name) override;

  // Makes SharedResources build layouts with this class. Done once on start-up
  // by the window host; harmless to repeat.
  static void Install();

 private:
  bool Parse(const std::wstring& source);
  void ApplyWindowAttributes(const MarkupElement& root, Window* window);
  void RegisterGlobal(const MarkupElement& root);
  Control* BuildInclude(const MarkupElement& element, Control* parent, Window* window);

  MarkupDocument document_;
  ControlFactory factory_;
  bool parsed_ = false;
  // Shared by the builders of one top-level build (includes included).
  int depth_ = 0;
  std::shared_ptr<int> includes_left_;
};

}  // namespace ui

#endif  // UI_FOUNDATION_WINDOW_LAYOUT_BUILDER_H_
