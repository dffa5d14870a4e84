#include "window_addons/toast.h"

#include <memory>
#include <utility>

#include "controls/box.h"
#include "controls/control.h"
#include "controls/event_args.h"
#include "controls/rich_edit.h"
#include "controls/timer_manager.h"
#include "platform/window.h"
#include "task_runtime/thread_registry.h"
#include "ui_foundation/shared_resources.h"

namespace nim_comp {

using namespace platform;

namespace {

constexpr UINT WM_NCMOUSELEAVE = 0x02A2;
constexpr DWORD kToastStyle = 0x00CE0000;
// CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS.
constexpr UINT kToastClassStyle = 11;

Toast::DelayedPoster& PosterOverride() {
  static Toast::DelayedPoster poster;
  return poster;
}

bool PostDelayed(nbase::Closure task, nbase::TimeDelta delay) {
  if (PosterOverride()) return PosterOverride()(std::move(task), delay);
  return nbase::ThreadRegistry::PostDelayedTask(nbase::kUiThreadId, std::move(task), delay);
}

}  // namespace

HWND Toast::Open(const std::wstring& text, HWND owner) {
  auto* toast = new Toast();
  const std::weak_ptr<nbase::WeakFlag> alive = toast->AcquireWeakFlag();
  HWND hwnd = toast->Create(owner, L"", kToastStyle, 0, true, RECT{});
  if (!hwnd) {
    // A window that got as far as WM_CREATE deleted its object with itself;
    // one that never did leaves it to us.
    if (!alive.expired()) delete toast;
    return nullptr;
  }
  toast->SetMessageText(text);
  toast->StartCloseTimer();
  toast->CenterOnOwner();
  toast->Show(true, true);
  return hwnd;
}

void Toast::SetDelayedPosterForTesting(DelayedPoster poster) {
  PosterOverride() = std::move(poster);
}

Toast* Toast::FromHandle(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return nullptr;
  auto* window = reinterpret_cast<ui::Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return dynamic_cast<Toast*>(window);
}

std::wstring Toast::WindowClassName() const { return L"Toast"; }
UINT Toast::ClassStyle() const { return kToastClassStyle; }
std::wstring Toast::SkinFolder() { return L"toast"; }
std::wstring Toast::SkinFile() { return L"toast.xml"; }

void Toast::OnWindowInit() {
  if (auto* root = dynamic_cast<ui::Box*>(GetRoot())) {
    root->AddBubbledHandler(ui::kEventClick, MakeWeakCallback([this](ui::EventArgs* args) {
      if (args->sender && args->sender->GetName() == L"close_btn") Close(1);
      return true;
    }));
  }
  content_ = dynamic_cast<ui::RichEdit*>(FindControlByName(L"content"));
  close_button_ = FindControlByName(L"close_btn");
}

LRESULT Toast::OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      if (lparam != -1 && close_button_ && !close_button_->IsVisible())
        close_button_->SetFadeVisible(true);
      break;
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
      if (close_button_) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(hwnd_, &cursor);
        RECT inner = GetClientRect();
        inner.left += 1;
        inner.top += 1;
        inner.right -= 1;
        inner.bottom -= 1;
        const bool inside = cursor.x >= inner.left && cursor.x < inner.right &&
                            cursor.y >= inner.top && cursor.y < inner.bottom;
        if (!inside) close_button_->SetFadeVisible(false);
      }
      break;
    case WM_KEYDOWN:
      if (wparam == static_cast<WPARAM>(VK_ESCAPE)) Close(1);
      break;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      Close(1);
      break;
    case WM_MOVE:
    case WM_SIZE:
      // Nobody can drag or resize a toast, so a change while shown comes from
      // a window manager placing it as it maps it, maybe by a size it had
      // before it fitted its text: back over the owner, a few times at most
      // so that one that insists on a place is not fought. A new size always
      // recentres (a size keeps the corner, not the centre): the budget may
      // be gone when the window manager's last stale size is corrected.
      if (IsWindowVisible(hwnd_) &&
          (message == WM_MOVE ? recentre_budget_ > 0 : wparam == SIZE_RESTORED)) {
        const RECT before = GetWindowRect();
        CenterOnOwner();
        const RECT after = GetWindowRect();
        if (message == WM_MOVE && (before.left != after.left || before.top != after.top))
          --recentre_budget_;
      }
      break;
    default:
      break;
  }
  return WindowImplBase::OnWindowMessage(message, wparam, lparam);
}

void Toast::SetMessageText(const std::wstring& text) {
  if (!content_) return;
  content_->SetText(text);
  int width = content_->GetFixedWidth();
  if (width <= 0) width = content_->GetPos().right - content_->GetPos().left;
  int height = content_->GetTextNeededHeight(width);
  if (height < ui::kLengthAuto) return;
  if (height > 0) height = ui::SharedResources::ScaleInt(height);
  if (height != content_->GetFixedHeight()) {
    content_->SetFixedHeight(height, false);
    FitWindowToContent();
  }
}

void Toast::StartCloseTimer() {
  auto close = MakeWeakCallback([this] { Close(1); });
  if (PostDelayed(close, nbase::DelayFromMilliseconds(kLifeTimeMs))) return;
  // No UI loop to post to (a caller outside the framework's thread): the
  // window's own timers still close it, so it never stays up for good.
  ui::TimerManager::GetInstance()->ScheduleTimer(this, close, kLifeTimeMs, 1);
}

// The window was sized to its layout before the text arrived; an auto-sized
// layout grows with the text, keeping the window's top-left corner.
void Toast::FitWindowToContent() {
  ui::Control* root = GetRoot();
  if (!root || !hwnd_) return;
  SetArrange(true);
  root->RequestOwnLayout();
  if (root->GetFixedWidth() != ui::kLengthAuto && root->GetFixedHeight() != ui::kLengthAuto)
    return;
  const SIZE size = EstimateRootSize();
  const RECT r = GetWindowRect();
  MoveWindow(hwnd_, r.left, r.top, size.cx, size.cy, 1);
}

}  // namespace nim_comp
