// A window on the headless backend hosting one control tree, driven with
// synthetic input as a user would drive it, for the control family's tests.
#ifndef CONTROLS_FAMILY_TEST_SUPPORT_H_
#define CONTROLS_FAMILY_TEST_SUPPORT_H_

#include <memory>
#include <string>
#include <vector>

#include "controls/control.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "ui_foundation/window/window.h"
#include "ui_foundation/window/window_test_support.h"

namespace ui::test {

class HostWindow {
  class Host : public Window {
   public:
    std::wstring WindowClassName() const override { return L"DskmFamilyTest"; }
  };

 public:
  // |root| becomes the window's root; the window sits at |rect| on screen.
  explicit HostWindow(std::unique_ptr<Control> root, platform::RECT rect = {100, 100, 400, 300})
      : origin_{rect.left, rect.top} {
    static SkinDir* skin = [] {
      auto* dir = new SkinDir("family");
      dir->Initialize();
      return dir;
    }();
    (void)skin;
    window_ = std::make_unique<Host>();
    hwnd_ = window_->Create(nullptr, L"family", platform::WS_POPUP, 0, false, rect);
    if (!window_->GetRenderContext())
      window_->AttachNativeWindow(hwnd_);
    root_ = root.get();
    window_->AttachRoot(root.release());
    platform::ShowWindow(hwnd_, platform::SW_SHOWNOACTIVATE);
    Settle();
    // The window fades its root in after the first layout; tests look at the
    // end of that fade.
    if (AnimationPlayer* fade = root_->GetAnimationSet().Find(AnimationKind::kAlpha))
      fade->Stop();
    root_->SetAlpha(255);
  }
  ~HostWindow() {
    if (hwnd_)
      platform::DestroyWindow(hwnd_);
    Pump();
    window_.reset();
  }

  Window* window() { return window_.get(); }
  Control* root() { return root_; }

  // Runs what is queued and paints (which lays out what is due).
  void Settle() {
    Pump();
    window_->Paint();
    Pump();
  }
  // Client point to screen.
  platform::POINT Screen(int x, int y) const { return {origin_.x + x, origin_.y + y}; }
  void Click(int x, int y) {
    platform::headless::Click(platform::headless::MouseButton::kLeft, Screen(x, y), ++time_);
    Settle();
  }
  void Press(int x, int y) {
    platform::headless::MoveMouse(Screen(x, y), ++time_);
    platform::headless::PressButton(platform::headless::MouseButton::kLeft, true, Screen(x, y),
                                    ++time_);
    Settle();
  }
  void MoveTo(int x, int y) {
    platform::headless::MoveMouse(Screen(x, y), ++time_);
    Settle();
  }
  void Release(int x, int y) {
    platform::headless::MoveMouse(Screen(x, y), ++time_);
    platform::headless::PressButton(platform::headless::MouseButton::kLeft, false, Screen(x, y),
                                    ++time_);
    Settle();
  }
  void Wheel(int x, int y, int delta) {
    platform::headless::MoveMouse(Screen(x, y), ++time_);
    platform::headless::Wheel(delta, Screen(x, y));
    Settle();
  }

 private:
  std::unique_ptr<Window> window_;
  platform::HWND hwnd_ = nullptr;
  Control* root_ = nullptr;
  platform::POINT origin_;
  platform::DWORD time_ = 1000;
};

// Records the events raised on a control (by type) through its handlers.
inline void Record(Control* control, std::vector<int>* log) {
  control->AddEventHandler(kEventAll, [log](EventArgs* args) {
    if (args->type == kEventClick || args->type == kEventSelect ||
        args->type == kEventUnSelect || args->type == kEventValueChange ||
        args->type == kEventScrollChange || args->type == kEventMouseMenu)
      log->push_back(args->type);
    return true;
  });
}

}  // namespace ui::test

#endif  // CONTROLS_FAMILY_TEST_SUPPORT_H_
