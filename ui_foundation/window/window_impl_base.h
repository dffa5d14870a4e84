// ui::WindowImplBase: a complete skinned frame window without a native frame.
//
// On WM_CREATE it builds SkinFolder()/SkinFile() into a control tree, wraps
// the tree in the drop shadow, sizes the window to an automatic root, and
// wires the system buttons named "closebtn", "minbtn", "maxbtn" and
// "restorebtn". It replaces the native frame with the layout's own caption
// and resize borders (hit testing), keeps maximised windows on their
// monitor's work area and cuts round corners. Every message has a virtual
// hook, so application windows override only what they need.
//
// A layout that cannot be built shows "Failed to load xml file %s" and makes
// Create return null.
//
// Lifetime: created with new; deletes itself after its native window is gone,
// so its creator keeps no pointer past that point. UI thread only.
#ifndef UI_FOUNDATION_WINDOW_WINDOW_IMPL_BASE_H_
#define UI_FOUNDATION_WINDOW_WINDOW_IMPL_BASE_H_

#include <string>

#include "ui_foundation/window/window.h"

namespace ui {

class Box;

// Wraps the root while a shadow is attached: its own layers paint only into
// the shadow band; its children paint as usual.
Box* CreateShadowBox();

class WindowImplBase : public Window, public IUIMessageFilter {
 public:
  WindowImplBase();
  ~WindowImplBase() override;

  // Window:
  UINT ClassStyle() const override;
  void OnNativeWindowGone(HWND hwnd) override;
  LRESULT OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

  // IUIMessageFilter: handles nothing.
  LRESULT FilterMessage(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;

  // Called once after the layout is built and attached.
  virtual void OnWindowInit();
  // The native style without WS_CAPTION.
  virtual DWORD FrameStyle() const;
  virtual std::wstring TextQuery() const;
  // Controls for element names the builder does not know; null here.
  virtual Control* MakeCustomControl(const std::wstring& name);

  // Message hooks: |handled| arrives true; leaving it false passes the message
  // on to DoHandleMessage and then the previous window procedure.
  virtual LRESULT OnCloseMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnDestroyMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnNcActivateMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnNcCalcSizeMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnWindowPosChangingMessage(UINT msg, WPARAM wparam, LPARAM lparam,
                                             bool& handled);
  virtual LRESULT OnNcPaintMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnNcLButtonDblClkMessage(UINT msg, WPARAM wparam, LPARAM lparam,
                                           bool& handled);
  virtual LRESULT OnNcHitTestMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnGetMinMaxInfoMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnMouseWheelMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnMouseHoverMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnDpiChangedMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnSizeMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnCharMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnSysCommandMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnKeyDownMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnKillFocusMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnSetFocusMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnLButtonDownMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnLButtonUpMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);
  virtual LRESULT OnMouseMoveMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool& handled);

  // Restores a minimised window, or shows a hidden one and brings it forward.
  virtual void ActivateWindow();
  virtual void SetWindowTitle(const std::wstring& text);
  // The folder of the layout under the resource directory, and the file in it.
  virtual std::wstring SkinFolder() = 0;
  virtual std::wstring SkinFile() = 0;

  // Centres on the owner (or the work area), kept on the work area.
  void CenterOnOwner();

 protected:
  // The WM_CREATE steps; -1 makes the creation fail.
  LRESULT OnCreate();
  // The click handler of the system buttons; true so the click goes on.
  bool OnSystemButtonClick(const EventArgs& args);
  // Wraps |root| in the shadow box when a shadow is attached.
  Control* WrapInShadow(Control* root);
};

}  // namespace ui

#endif  // UI_FOUNDATION_WINDOW_WINDOW_IMPL_BASE_H_
