// The sample skin in a real frame window: a layered window with a shadow, a
// caption to drag, edges to resize, system buttons, labels, buttons, a scroll
// box, a progress bar and a slider. Runs on X11 (falls back to headless).
//
// The skin is looked up as "resources/themes/sample" beside the program or in
// one of the folders above it, so it runs from the build tree and installed.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/backend.h"
#include "platform/message_queue.h"
#include "platform/utf8.h"
#include "platform/window.h"
#include "ui_foundation/shared_resources.h"
#include "ui_foundation/window/layout_builder.h"
#include "ui_foundation/window/window_impl_base.h"

namespace {

class DemoForm : public ui::WindowImplBase {
 public:
  std::wstring WindowClassName() const override { return L"Duskmere_skin_demo"; }
  std::wstring SkinFolder() override { return L"demo"; }
  std::wstring SkinFile() override { return L"demo.xml"; }
  void OnNativeWindowGone(platform::HWND hwnd) override {
    platform::PostQuitMessage(0);
    WindowImplBase::OnNativeWindowGone(hwnd);
  }
};

// The folder holding "themes/sample", with its trailing "/"; empty when none.
std::string FindResourceRoot() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return std::string();
  std::string dir(path, static_cast<size_t>(n));
  while (!dir.empty()) {
    dir.erase(dir.rfind('/'));
    const std::string candidate = dir + "/resources/";
    if (access((candidate + "themes/sample/global.xml").c_str(), R_OK) == 0) return candidate;
  }
  return std::string();
}

}  // namespace

int main() {
  if (!platform::InitializeBackend(platform::Backend::kX11))
    std::fprintf(stderr, "skin_demo: no X display; running headless\n");
  const std::string root = FindResourceRoot();
  if (root.empty()) {
    std::fprintf(stderr, "skin_demo: resources/themes/sample not found\n");
    return 1;
  }
  ui::LayoutBuilder::Install();
  ui::SharedResources::Initialize(platform::Utf8ToWide(root), nullptr, L"themes/sample",
                                  L"lang/none");
  auto* form = new DemoForm();
  if (!form->Create(nullptr, L"Duskmere", platform::WS_POPUP | platform::WS_CLIPCHILDREN, 0)) {
    return 1;  // The form reported the failure and deleted itself.
  }
  form->CenterOnOwner();
  form->Show(true, true);
  platform::MSG msg;
  while (platform::GetMessageW(&msg, nullptr, 0, 0)) {
    platform::TranslateMessage(&msg);
    platform::DispatchMessageW(&msg);
  }
  ui::SharedResources::ReleaseAll();
  return static_cast<int>(msg.wParam);
}
