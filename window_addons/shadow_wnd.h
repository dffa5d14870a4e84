// A soft drop shadow for a skinned frame window, drawn by a second window that
// lies directly behind it and sticks out by the shadow's widths.
//
// nim_comp::ShadowWnd is that second window: layered, click-through, disabled
// and never activated. It watches its owner's messages (as a message filter
// of the owner) and follows the owner's moves, sizes, activation, showing and
// hiding; it hides while the owner is minimised or maximised and closes with
// it. Where no compositor runs, translucent pixels cannot blend with what is
// below, so the shadow stays hidden rather than showing a dark band; it checks
// once a second and comes back when a compositor starts.
//
// nim_comp::ShadowWndBase is the base of frame windows that want such a
// shadow: it creates the shadow window together with its own.
//
// The shadow window stands in for the band a layered frame window draws
// around its own root (the shadow box of "shadowattached"), which these
// windows cannot have: they are never layered (the windowed browser they
// hold needs an ordinary window), so a band drawn inside them would not blend
// and would show dark, and the shadow window would grow
// the window's rectangle, band included, by its own widths: two shadows, the
// outer one apart from the window. Their layouts therefore say
// shadowattached="false". As for every frame window the layout decides;
// nothing here turns the band off.
//
// Layout: "shadow/shadow.xml", whose shadow image and widths are the shadow.
// UI thread only.
#ifndef WINDOW_ADDONS_SHADOW_WND_H_
#define WINDOW_ADDONS_SHADOW_WND_H_

#include <memory>
#include <string>

#include "task_runtime/weak_callback.h"
#include "ui_foundation/window/window_impl_base.h"

namespace nim_comp {

class ShadowWnd : public ui::WindowImplBase {
 public:
  static constexpr platform::UINT_PTR kCompositorCheckTimer = 0x5D01;
  static constexpr ui::UINT kCompositorCheckMs = 1000;

  ShadowWnd();
  ~ShadowWnd() override;

  // ui::WindowImplBase:
  std::wstring WindowClassName() const override;
  std::wstring SkinFolder() override;
  std::wstring SkinFile() override;
  void OnWindowInit() override;
  void OnNativeWindowGone(ui::HWND hwnd) override;
  ui::LRESULT OnWindowMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam) override;

  // Sees the owner's messages before the owner; never consumes one.
  ui::LRESULT FilterMessage(ui::UINT message, ui::WPARAM wparam, ui::LPARAM lparam,
                            bool& handled) override;

  // Remembers |owner| (not owned) and creates the shadow's native window.
  virtual ui::HWND CreateFor(ui::Window* owner);

 private:
  // The owner while its object lives; null otherwise.
  ui::Window* Owner() const;
  // Puts the shadow behind the owner and shows it, or hides it when the
  // owner is hidden, minimised or maximised, or no compositor runs.
  void Follow();

  ui::Window* owner_ = nullptr;
  std::weak_ptr<nbase::WeakFlag> owner_alive_;
  bool composited_ = true;
};

class ShadowWndBase : public ui::WindowImplBase {
 public:
  ShadowWndBase();
  ~ShadowWndBase() override;

  // Creates this window (never layered: the shadow window blends instead),
  // then its shadow window behind it.
  ui::HWND Create(ui::HWND parent, const std::wstring& name, ui::DWORD style,
                  ui::DWORD ex_style, bool layered = true,
                  const ui::RECT& rect = ui::RECT{}) override;

  // The shadow window while it exists; null otherwise.
  ShadowWnd* shadow() const;

 private:
  ShadowWnd* shadow_ = nullptr;
  std::weak_ptr<nbase::WeakFlag> shadow_alive_;
  bool shadow_native_ = false;  // Its native window was made: it owns itself.
};

}  // namespace nim_comp

#endif  // WINDOW_ADDONS_SHADOW_WND_H_
