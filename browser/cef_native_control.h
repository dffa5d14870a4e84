// The browser control of this client: the browser is a child window of the
// host window kept over the control's rectangle. Created for every
// "CefControl" element of a layout.
#ifndef BROWSER_CEF_NATIVE_CONTROL_H_
#define BROWSER_CEF_NATIVE_CONTROL_H_

#include "browser/cef_control_base.h"

namespace nim_comp {

class CefNativeControl : public CefControlBase {
 public:
  CefNativeControl();
  ~CefNativeControl() override;

  void SetWindowAndParent(ui::Window* window, ui::Box* parent, bool init) override;
  void Init() override;
  void SetPos(platform::RECT rect) override;
  void SetFadeVisible(bool visible) override;
  void SetInnerVisible(bool visible) override;
  void SetVisible(bool visible) override;
  void HandleEvent(ui::EventArgs* args) override;

  // Embeds the new browser window into the host window.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;

  bool AttachDeveloperTools(ui::Control* view) override;
  void CreateBrowserIfAbsent() override;

 private:
  // Shows the browser window, or shrinks it to nothing in place: a hidden
  // child window would lose its page's rendering state.
  void ShowOrShrink(bool visible);
};

}  // namespace nim_comp

#endif  // BROWSER_CEF_NATIVE_CONTROL_H_
