#include "tools/skin_demo/page_placeholder.h"

#include <memory>

#include "controls/box.h"
#include "controls/label.h"
#include "ui_foundation/shared_resources.h"

namespace skin_demo {

ui::Control* MakePagePlaceholder(const std::wstring& element) {
  if (element != L"CefControl") return nullptr;
  // Colours are looked up by name; these two are the demo's own, so any
  // theme shows the placeholder.
  if (!ui::SharedResources::TextColor(L"skin_demo_page"))
    ui::SharedResources::RegisterTextColor(L"skin_demo_page", L"#FF1A1833");
  if (!ui::SharedResources::TextColor(L"skin_demo_page_text"))
    ui::SharedResources::RegisterTextColor(L"skin_demo_page_text", L"#FF8A83A6");
  auto* panel = new ui::VBox();
  // The layout's own attributes (name, colours) are applied after these.
  panel->ApplyAttributeText(L"bkcolor=\"skin_demo_page\"");
  auto label = std::make_unique<ui::Label>();
  label->ApplyAttributeText(
      L"text=\"page\" normaltextcolor=\"skin_demo_page_text\" align=\"center vcenter\" "
      L"width=\"stretch\" height=\"stretch\"");
  panel->Add(std::move(label));
  return panel;
}

}  // namespace skin_demo
