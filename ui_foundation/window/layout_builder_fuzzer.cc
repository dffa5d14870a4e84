// Layout text in: the tree is built into a headless window, laid out and
// painted. Seeds: fuzz/layout_builder_fuzzer/.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/message_queue.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/layout_builder.h"
#include "ui_foundation/window/window.h"

namespace {

class FuzzWindow : public ui::Window {
 public:
  std::wstring WindowClassName() const override { return L"DskmFuzzWindow"; }
};

// Dispatches every queued message and returns once the queue is empty, without waiting for more.
void Pump() {
  platform::MSG msg;
  while (platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE))
    platform::DispatchMessageW(&msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Initializes the shared resources once per process, on the first input.
  static const bool initialized = [] {
    // No files: includes of names find nothing, which is a path worth taking.
    ui::SharedResources::Initialize(L"/nonexistent/", nullptr, L"theme", L"lang");
    return true;
  }();
  (void)initialized;
  std::wstring text =
      platform::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size));
  // A leading '<' makes Build parse the text as markup; without it, the input would be taken as a
  // file name.
  if (text.empty() || text[0] != L'<') text.insert(0, L"<");

  auto* window = new FuzzWindow();
  if (!window->Create(nullptr, L"fuzz", platform::WS_POPUP, 0, true,
                      platform::RECT{0, 0, 300, 200})) {
    delete window;
    return 0;
  }
  ui::LayoutBuilder builder;
  if (ui::Control* root = builder.Build(text, nullptr, window, nullptr)) {
    // Only a built root is attached and painted; the pump lets the queued show and paint messages
    // run.
    window->AttachRoot(root);
    platform::ShowWindow(window->GetHWND(), platform::SW_SHOWNOACTIVATE);
    platform::InvalidateRect(window->GetHWND(), nullptr, 0);
    Pump();
  }
  // Destroying the native window and pumping its messages before delete lets the teardown messages
  // reach a still-live object.
  platform::DestroyWindow(window->GetHWND());
  Pump();
  delete window;
  return 0;
}
