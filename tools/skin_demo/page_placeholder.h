// What the demo shows where a layout asks for the browser ("CefControl"): a
// dark panel with a centred label, so the client's layouts can be looked at
// without a browser.
#ifndef TOOLS_SKIN_DEMO_PAGE_PLACEHOLDER_H_
#define TOOLS_SKIN_DEMO_PAGE_PLACEHOLDER_H_

#include <string>

namespace ui {
class Control;
}

namespace skin_demo {

// A new placeholder for "CefControl", owned by the caller; null for any
// other element name.
ui::Control* MakePagePlaceholder(const std::wstring& element);

}  // namespace skin_demo

#endif  // TOOLS_SKIN_DEMO_PAGE_PLACEHOLDER_H_
