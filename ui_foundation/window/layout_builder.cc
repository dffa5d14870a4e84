/*
 * Turns a parsed markup document into a control tree and registers shared resources from it. Build
 * parses text or a file. BuildFromDocument then applies a "Window" root's settings and local
 * classes, or a "Global" root's fonts, colours and classes, and passes the root's children to
 * BuildChildren. BuildChildren creates each control, sets its attributes, recurses into its
 * children and adds it to the parent box. "Include" elements run a nested builder that carries
 * depth_ + 1 and shares the remaining-include counter through includes_left_; only a depth-0 Build
 * or BuildAgain refills that counter.
 */
#include "ui_foundation/window/layout_builder.h"

#include <cstdlib>
#include <cwchar>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/event_args.h"
#include "ui_foundation/window/control_table.h"
#include "ui_foundation/window/window.h"

namespace ui {
namespace {

// Exact, case-sensitive comparison; both pointers must be non-null.
bool Is(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b) == 0; }

// Numbers read one after the other like wcstol, each starting one character
// past the end of the previous one; missing numbers read as 0.
template <size_t N>
void ReadInts(const wchar_t* text, long (&out)[N]) {
  const wchar_t* p = text;
  for (size_t i = 0; i < N; ++i) {
    out[i] = 0;
    // A null text, or one already used up, leaves the remaining slots at 0; for example "5" read
    // as a rect gives {5,0,0,0}.
    if (!p || *p == L'\0') continue;
    wchar_t* end = nullptr;
    out[i] = std::wcstol(p, &end, 10);
    // Skipping one character after each number lets any separator work. "1,,3" gives 1, then 0
    // (wcstol converts nothing and leaves end at the comma), then 3. At the terminator p stays
    // put, so later slots read 0.
    p = (*end == L'\0') ? end : end + 1;
  }
}

platform::RECT ReadRect(const wchar_t* text) {
  long v[4];
  ReadInts(text, v);
  return platform::RECT{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]),
                        static_cast<int32_t>(v[2]), static_cast<int32_t>(v[3])};
}

platform::SIZE ReadSize(const wchar_t* text) {
  long v[2];
  ReadInts(text, v);
  return platform::SIZE{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1])};
}

// These resource elements are handled by RegisterGlobal or by the class pass in BuildFromDocument,
// and are never turned into controls.
bool IsSkipped(const wchar_t* name) {
  return Is(name, L"Image") || Is(name, L"Font") || Is(name, L"Class") ||
         Is(name, L"TextColor");
}

// The attribute list of a "Class" element, in document order.
std::wstring ClassAttributeList(const MarkupElement& element, std::wstring* name) {
  std::wstring list;
  for (int i = 0; i < element.AttributeCount(); ++i) {
    const wchar_t* n = element.AttributeName(i);
    const wchar_t* v = element.AttributeValue(i);
    // A later "name" attribute replaces an earlier one.
    if (Is(n, L"name")) {
      *name = v;
    } else if (Is(n, L"value")) {
      // "value" is copied raw, so it can carry a ready-made attribute list. "_value" is wrapped as
      // an attribute named value, and any other attribute is rewritten as name="value". For
      // example name="b" value="width=\"9\"" height="4" gives width="9" height="4".
      list += v;
    } else if (Is(n, L"_value")) {
      list += L" value=\"";
      list += v;
      list += L"\"";
    } else {
      list += L" ";
      list += n;
      list += L"=\"";
      list += v;
      list += L"\"";
    }
  }
  size_t start = 0;
  while (start < list.size() && (list[start] == L' ' || list[start] <= 0x1D)) ++start;
  return list.substr(start);
}

void RegisterFontElement(const MarkupElement& element) {
  std::wstring id, face;
  // Size defaults to 12 and every flag to false; a flag is true only for the exact text "true".
  int size = 12;
  bool bold = false, underline = false, italic = false, is_default = false;
  for (int i = 0; i < element.AttributeCount(); ++i) {
    const wchar_t* n = element.AttributeName(i);
    const wchar_t* v = element.AttributeValue(i);
    if (Is(n, L"id")) id = v;
    else if (Is(n, L"name")) face = v;
    else if (Is(n, L"size")) size = static_cast<int>(std::wcstol(v, nullptr, 10));
    else if (Is(n, L"bold")) bold = Is(v, L"true");
    else if (Is(n, L"underline")) underline = Is(v, L"true");
    else if (Is(n, L"italic")) italic = Is(v, L"true");
    else if (Is(n, L"default")) is_default = Is(v, L"true");
  }
  // Without a face name nothing is registered, even when an id is given.
  if (face.empty()) return;
  SharedResources::RegisterFont(id, face, size, bold, underline, italic, is_default);
}

void RegisterTextColorElement(const MarkupElement& element) {
  std::wstring name, value;
  element.FindAttribute(L"name", &name);
  element.FindAttribute(L"value", &value);
  // An empty value registers nothing; the name may still be empty.
  if (!value.empty()) SharedResources::RegisterTextColor(name, value);
}

void ApplyGlobalAttributes(const MarkupElement& root) {
  for (int i = 0; i < root.AttributeCount(); ++i) {
    const wchar_t* n = root.AttributeName(i);
    const wchar_t* v = root.AttributeValue(i);
    // Only these two root attributes are read, and they set default colour names rather than
    // colours.
    if (Is(n, L"disabledfontcolor")) SharedResources::SetDefaultDisabledTextColorName(v);
    else if (Is(n, L"defaultfontcolor")) SharedResources::SetDefaultTextColorName(v);
  }
}

}  // namespace

LayoutBuilder::LayoutBuilder() : includes_left_(std::make_shared<int>(kMaxIncludes)) {}
LayoutBuilder::~LayoutBuilder() = default;

bool LayoutBuilder::Parse(const std::wstring& source) {
  // A leading '<' marks inline markup; anything else, including an empty source, goes to
  // ParseFile. parsed_ records the latest outcome, which BuildAgain checks.
  parsed_ = !source.empty() && source[0] == L'<' ? document_.ParseText(source.c_str())
                                                  : document_.ParseFile(source);
  return parsed_;
}

Control* LayoutBuilder::Build(const std::wstring& source, const ControlFactory& factory,
                              Window* window, Box* parent, Box* target_box) {
  // Only the top-level builder refills the counter it shares with its include builders, so one
  // whole build, nested includes included, spends at most kMaxIncludes.
  if (depth_ == 0) *includes_left_ = kMaxIncludes;
  if (!Parse(source)) return nullptr;
  return BuildFromDocument(factory, window, parent, target_box);
}

Control* LayoutBuilder::BuildFromDocument(const ControlFactory& factory, Window* window,
                                          Box* parent, Box* target_box) {
  // The factory is kept for BuildChildren and for the include builders made later in this build.
  factory_ = factory;
  MarkupElement root = document_.Root();
  if (!root.IsValid()) return nullptr;
  const wchar_t* root_name = root.Name();
  if (window) {
    if (Is(root_name, L"Global")) {
      RegisterGlobal(root);
    } else if (Is(root_name, L"Window")) {
      // Window settings need a created native window and are skipped without one; the local
      // classes below are still added.
      if (window->GetHWND()) ApplyWindowAttributes(root, window);
      for (MarkupElement c = root.FirstChild(); c.IsValid(); c = c.NextSibling()) {
        if (!Is(c.Name(), L"Class")) continue;
        std::wstring name;
        std::wstring list = ClassAttributeList(c, &name);
        // Classes are added before any control is built; unnamed ones are dropped.
        if (!name.empty()) window->AddLocalStyleClass(name, list);
      }
    }
  }
  // Only the first child that is not a resource element decides the result. With no target_box,
  // all of the root's children go to BuildChildren, which skips resource elements itself. With a
  // target_box, that child's attributes and children go onto target_box and its siblings are
  // ignored. A root whose children are all resource elements builds nothing and returns null.
  for (MarkupElement c = root.FirstChild(); c.IsValid(); c = c.NextSibling()) {
    if (IsSkipped(c.Name())) continue;
    if (!target_box) return BuildChildren(root, parent, window);
    for (int i = 0; i < c.AttributeCount(); ++i)
      target_box->SetAttribute(c.AttributeName(i), c.AttributeValue(i));
    BuildChildren(c, target_box, window);
    return target_box;
  }
  return nullptr;
}

void LayoutBuilder::RegisterGlobal(const MarkupElement& root) {
  // Root attributes are read first, then the Font, Class and TextColor children in document order.
  ApplyGlobalAttributes(root);
  for (MarkupElement c = root.FirstChild(); c.IsValid(); c = c.NextSibling()) {
    const wchar_t* name = c.Name();
    if (Is(name, L"Font")) {
      RegisterFontElement(c);
    } else if (Is(name, L"Class")) {
      std::wstring class_name;
      std::wstring list = ClassAttributeList(c, &class_name);
      if (!class_name.empty()) SharedResources::RegisterStyleClass(class_name, list);
    } else if (Is(name, L"TextColor")) {
      RegisterTextColorElement(c);
    }
  }
}

void LayoutBuilder::ApplyWindowAttributes(const MarkupElement& root, Window* window) {
  for (int i = 0; i < root.AttributeCount(); ++i) {
    const wchar_t* n = root.AttributeName(i);
    const wchar_t* v = root.AttributeValue(i);
    if (Is(n, L"size")) {
      const platform::SIZE s = ReadSize(v);
      window->SetInitialSize(s.cx, s.cy, false, true);
    } else if (Is(n, L"heightpercent")) {
      window->ApplyHeightPercent(std::wcstod(v, nullptr));
    } else if (Is(n, L"sizebox")) {
      window->SetSizingBorder(ReadRect(v));
    } else if (Is(n, L"caption")) {
      window->SetCaptionArea(ReadRect(v));
    } else if (Is(n, L"textid")) {
      window->SetTextId(v);
    } else if (Is(n, L"roundcorner")) {
      const platform::SIZE s = ReadSize(v);
      window->SetRoundCornerSize(s.cx, s.cy);
    } else if (Is(n, L"mininfo")) {
      const platform::SIZE s = ReadSize(v);
      // Only the minimum and maximum track sizes are scaled here, through ScaleInt; for example
      // size="300,200" passes 300 and 200 unchanged.
      window->SetMinTrackSize(SharedResources::ScaleInt(s.cx), SharedResources::ScaleInt(s.cy));
    } else if (Is(n, L"maxinfo")) {
      const platform::SIZE s = ReadSize(v);
      window->SetMaxTrackSize(SharedResources::ScaleInt(s.cx), SharedResources::ScaleInt(s.cy));
    } else if (Is(n, L"shadowattached")) {
      window->SetShadowAttached(Is(v, L"true"));
    } else if (Is(n, L"shadowimage")) {
      window->SetShadowImageString(v);
    } else if (Is(n, L"shadowcorner")) {
      window->SetShadowCornerSize(ReadRect(v));
    } else if (Is(n, L"alphafixcorner") || Is(n, L"custom_shadow")) {
      window->SetAlphaFixArea(ReadRect(v));
    }
  }
}

Control* LayoutBuilder::BuildInclude(const MarkupElement& element, Control* parent,
                                     Window* window) {
  std::wstring source;
  // No source, nothing to include.
  if (!element.HasAttributes() || !element.FindAttribute(L"source", &source)) return nullptr;
  std::wstring count_text;
  long count = 1;
  // count defaults to 1. Zero, a negative number, or text that is not a number (wcstol gives 0)
  // includes nothing.
  if (element.FindAttribute(L"count", &count_text))
    count = std::wcstol(count_text.c_str(), nullptr, 10);
  // A parent that is not a box gives a null box, so the included root is built with no parent.
  Box* box = dynamic_cast<Box*>(parent);
  for (long i = 0; i < count; ++i) {
    // Each copy spends one unit of the shared budget, and copying stops at kMaxIncludeDepth. A
    // file that includes itself therefore ends: each level is one deeper, and the counter is
    // refilled only at depth 0.
    if (depth_ >= kMaxIncludeDepth || *includes_left_ <= 0) break;
    --*includes_left_;
    LayoutBuilder included;
    included.depth_ = depth_ + 1;
    included.includes_left_ = includes_left_;
    // The include builds into box with no target box. Its controls are added to box, so the
    // returned pointer is only the first of them.
    Control* built = included.Build(source, factory_, window, box);
    // Without a parent to hold it, what the include built has no owner.
    if (built && !box) delete built;
  }
  // Always null; included controls are reached through the parent, not through the return value.
  return nullptr;
}

Control* LayoutBuilder::BuildChildren(const MarkupElement& element, Control* parent,
                                      Window* window) {
  Control* first = nullptr;
  for (MarkupElement c = element.FirstChild(); c.IsValid(); c = c.NextSibling()) {
    const wchar_t* name = c.Name();
    if (IsSkipped(name)) continue;
    if (Is(name, L"Include")) {
      BuildInclude(c, parent, window);
      continue;
    }
    const std::wstring element_name(name);
    // Built-in names take precedence over Event elements and both custom factories: any name in
    // the table is created here.
    Control* control = CreateBuiltInControl(element_name);
    if (!control) {
      const bool bubbled = Is(name, L"BubbledEvent");
      // An Event or BubbledEvent element configures its parent and creates no control; with no
      // parent it is dropped.
      if (bubbled || Is(name, L"Event")) {
        if (parent) {
          std::wstring type, receiver, apply;
          c.FindAttribute(L"type", &type);
          c.FindAttribute(L"receiver", &receiver);
          c.FindAttribute(L"applyattribute", &apply);
          AttachDeclarativeEvent(parent, bubbled, type, receiver, apply);
        }
        continue;
      }
      // Next come the application's shared factory, then the factory given to this build. A name
      // that none of them knows is skipped together with its whole subtree.
      control = SharedResources::CreateCustomControl(element_name);
      if (!control && factory_) control = factory_(element_name);
      if (!control) continue;
    }
    // The window and all attributes are set before the children are built and before the control
    // joins its parent.
    control->SetWindow(window);
    for (int i = 0; i < c.AttributeCount(); ++i)
      control->SetAttribute(c.AttributeName(i), c.AttributeValue(i));
    if (c.HasChildren()) BuildChildren(c, control, window);
    if (parent) {
      Box* box = dynamic_cast<Box*>(parent);
      // A non-box parent cannot hold children, so the control is deleted and the remaining
      // siblings are abandoned.
      if (!box) {
        delete control;
        return nullptr;
      }
      // A control the box refuses is neither counted nor returned.
      if (!box->Add(std::unique_ptr<Control>(control))) continue;
    } else if (first) {
      // A second root with nowhere to go would leak; only the first is kept.
      delete control;
      continue;
    }
    // With a parent, first is the first control added; without one, it is the only root kept.
    if (!first) first = control;
  }
  return first;
}

Control* LayoutBuilder::CreateBuiltInControl(const std::wstring& name) {
  return CreateControlByName(name);
}

Control* LayoutBuilder::Build(const std::wstring& file_name, const ControlFactory& factory) {
  return Build(file_name, factory, nullptr, nullptr, nullptr);
}

// Rebuilds the kept document with no window, parent or target box, after refilling the include
// budget; null if the last Parse failed.
Control* LayoutBuilder::BuildAgain(const ControlFactory& factory) {
  if (!parsed_) return nullptr;
  *includes_left_ = kMaxIncludes;
  return BuildFromDocument(factory, nullptr, nullptr, nullptr);
}

void LayoutBuilder::LoadSharedResources(const std::wstring& file_name) {
  if (!Parse(file_name)) return;
  MarkupElement root = document_.Root();
  // Only a "Global" root registers anything; any other document is parsed and ignored.
  if (root.IsValid() && Is(root.Name(), L"Global")) RegisterGlobal(root);
}

void LayoutBuilder::Install() {
  // The factory hands out a fresh LayoutBuilder each time it is called.
  SharedResources::SetLayoutReaderFactory([] { return std::make_unique<LayoutBuilder>(); });
}

}  // namespace ui

namespace ui {
namespace {
// Every program that builds windows links this file; from then on the shared
// resources (the layout cache and "global.xml") build through it.
const bool kInstalled = (LayoutBuilder::Install(), true);
}  // namespace
}  // namespace ui
