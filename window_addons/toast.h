// nim_comp::Toast: a small message window over another window that goes away
// by itself after three seconds, or earlier by its close button, Escape or a
// double click. Several may be open at once, each with its own timer.
//
// Layout: "toast/toast.xml", with a rich-text box named "content" (fixed
// width; it grows with the text) and a button named "close_btn" that shows
// while the pointer is over the toast.
//
// Lifetime: Open creates the object; it belongs to its native window and is
// deleted with it. The toast is owned by its owner window, so it goes when
// the owner goes. UI thread only.
#ifndef WINDOW_ADDONS_TOAST_H_
#define WINDOW_ADDONS_TOAST_H_

#include <functional>
#include <string>

#include "task_runtime/closure.h"
#include "task_runtime/loop_clock.h"
#include "ui_foundation/window/window_impl_base.h"

namespace ui {
class Button;
class RichEdit;
}  // namespace ui

namespace nim_comp {

class Toast : public ui::WindowImplBase {
 public:
  static constexpr int kLifeTimeMs = 3000;

  // Posts |task| to run after |delay| on the UI thread; false when it cannot.
  using DelayedPoster = std::function<bool(nbase::Closure task, nbase::TimeDelta delay)>;

  // Shows |text| centred on |owner|. The toast's native window, or null when
  // it could not be created (nothing is shown then). The handle stops being
  // valid once the toast has closed.
  static ui::HWND Open(const std::wstring& text, ui::HWND owner);

  // Replaces how the close timer is posted (null: the UI thread's loop).
  static void SetDelayedPosterForTesting(DelayedPoster poster);

  // The toast behind a handle Open returned; null once it is gone.
  static Toast* FromHandle(ui::HWND hwnd);

  // ui::WindowImplBase:
  std::wstring WindowClassName() const override;
  ui::UINT ClassStyle() const override;
  std::wstring SkinFolder() override;
  std::wstring SkinFile() override;
  void OnWindowInit() override;
  ui::LRESULT OnWindowMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) override;

  // Sets the text and resizes the content box (and an auto-sized window) to it.
  void SetMessageText(const std::wstring& text);
  // Closes the toast kLifeTimeMs from now unless it has closed before.
  void StartCloseTimer();

  ui::RichEdit* content() const { return content_; }
  ui::Control* close_button() const { return close_button_; }

 private:
  Toast() = default;
  ~Toast() override = default;

  void FitWindowToContent();

  ui::RichEdit* content_ = nullptr;
  ui::Control* close_button_ = nullptr;
  int recentre_budget_ = 3;
};

}  // namespace nim_comp

#endif  // WINDOW_ADDONS_TOAST_H_
