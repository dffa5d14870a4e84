#include "shell/main_thread.h"

#include <malloc.h>

#include <utility>

#include "browser/cef_manager.h"
#include "platform/message_queue.h"
#include "platform/window.h"
#include "shell/basic_form.h"
#include "task_runtime/thread_registry.h"
#include "ui_foundation/shared_resources.h"

namespace {

constexpr int kTrimAfterStartMs = 1000;

// A frame with caption, system menu, sizing border and minimise box; shown
// once centred.
constexpr platform::DWORD kLauncherStyle = platform::WS_CAPTION | platform::WS_SYSMENU |
                                           platform::WS_THICKFRAME | platform::WS_MINIMIZEBOX;

}  // namespace

MainThread::MainThread(std::wstring resource_root)
    : FrameworkThread("MainThread"), resource_root_(std::move(resource_root)) {}
MainThread::~MainThread() = default;

void MainThread::OnThreadInit() {
  nbase::ThreadRegistry::EnrollThread(nbase::kUiThreadId);
  ui::SharedResources::Initialize(resource_root_, nullptr, L"themes/default", L"lang/zh_CN");
  // The launcher belongs to its native window from here on. It is built
  // while the browser runtime still starts, so its login page is asked for
  // before the runtime is up.
  auto* launcher = new BasicForm();
  if (!launcher->Create(nullptr, kLauncherClassName, kLauncherStyle, 0, true)) {
    // Its layout could not be built (the player saw why): nothing would
    // ever end the loop otherwise.
    platform::PostQuitMessage(0);
    return;
  }
  // Drawn while the runtime still starts: its first paint is then off the
  // way of the login page, which loads as soon as the runtime is up.
  launcher->PaintAhead();
  // A runtime that could not start ends the program before any window
  // shows.
  if (!nim_comp::CefManager::Instance()->FinishInitialize()) {
    platform::DestroyWindow(launcher->GetHWND());
    platform::PostQuitMessage(0);
    return;
  }
  launcher->CenterOnOwner();
  launcher->Show(true, true);
  // Building the windows left freed heap behind (parsed layouts, decoded
  // pictures already copied); hand it back once the start has settled.
  nbase::ThreadRegistry::PostDelayedTask(
      nbase::kUiThreadId, [] { malloc_trim(0); }, nbase::DelayFromMilliseconds(kTrimAfterStartMs));
}

void MainThread::OnThreadCleanup() {
  ui::SharedResources::ReleaseAll();
  nbase::ThreadRegistry::WithdrawThread();
}
