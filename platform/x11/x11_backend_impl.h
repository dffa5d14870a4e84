// The X11 backend's class, its methods spread over one file per concern:
//   x11_backend.cc        connection, window life cycle, state, stacking
//   x11_desktop.cc        monitors, work area, the window manager (kept until changed)
//   x11_events.cc         X events turned into the port's raw events
//   x11_present.cc        presenting (shared memory, backing pixmap, alpha, shapes)
//   x11_input_method.cc   the input method and the text being composed
//   x11_text_windows.cc   tooltips and message boxes
//   x11_foreign.cc        other clients' windows placed into ours
// Private to the X11 backend.
#ifndef PLATFORM_X11_X11_BACKEND_IMPL_H_
#define PLATFORM_X11_X11_BACKEND_IMPL_H_

// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/native_backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/x11/x11_handles.h"
#include "platform/x11/x11_window.h"

namespace platform::internal {
class ThreadQueue;
}

namespace platform::x11 {

class X11Backend : public internal::NativeBackend {
 public:
  explicit X11Backend(Display* display);
  // Shared-memory segments attached now (for tests).
  int AttachedSegments() {
    std::lock_guard<std::mutex> lock(shm_mutex_);
    return static_cast<int>(shm_attached_.size());
  }

  // NativeBackend:
  bool CreateNative(internal::Window* w) override;
  void DestroyNative(internal::Window* w) override;
  void ApplyGeometry(internal::Window* w) override;
  void ApplyVisible(internal::Window* w, bool activate) override;
  void ApplyState(internal::Window* w) override;
  void ApplyTitle(internal::Window* w) override;
  void ApplyStyle(internal::Window* w) override;
  void ApplyRegion(internal::Window* w) override;
  void Restack(internal::Window* w, HWND after) override;
  void StackAbove(internal::Window* w, internal::Window* below) override;
  void Focus(internal::Window* w) override;
  bool Present(internal::Window* w, const uint8_t* bgra, int width, int height, int stride,
               const RECT& dirty, uint8_t alpha) override;
  uint8_t* AllocateSurfaceMemory(internal::Window* w, int width, int height) override;
  void FreeSurfaceMemory(uint8_t* pixels) override;
  void BeginPaint(internal::Window* w) override;
  void GrabPointer(internal::Window* w) override;
  void ApplyCursor(int shape) override;
  std::vector<internal::Monitor> Monitors() override;
  bool BeginMoveSize(internal::Window* w, LRESULT hit, POINT p) override;
  int OpenMessageBox(internal::Window* owner, const std::wstring& text,
                     const std::wstring& caption, RECT centre_on) override;
  bool MessageBoxAnswered(int box) override;
  void CloseMessageBox(int box) override;
  SIZE MeasureTooltip(const std::wstring& text, int max_width) override;
  void ShowTooltip(internal::Window* owner, const std::wstring& text, RECT where,
                   int max_width) override;
  void HideTooltip(internal::Window* owner) override;
  uint64_t NativeId(internal::Window* w) override;
  bool ForeignPos(uint64_t id, int x, int y, int cx, int cy, UINT flags) override;
  bool ForeignShow(uint64_t id, bool show) override;
  bool ForeignParent(uint64_t id, internal::Window* parent, int x, int y) override;
  bool OwnClipboard(const std::string& utf8) override;
  bool OwnsClipboard() override;

  // Tests.
  std::atomic<bool> use_shm{true};
  std::atomic<int> shm_presents{0};
  std::atomic<int> surface_presents{0};
  std::atomic<bool> fail_next_attach_check{false};

 private:
  static X11Window* Of(internal::Window* w) {
    return static_cast<X11Window*>(w->native.get());
  }
  static bool Unmanaged(const internal::Window* w);

  // x11_desktop.cc
  struct DesktopState {
    bool valid = false;
    bool wm = false;       // A window manager runs.
    bool restack = false;  // It restacks on _NET_RESTACK_WINDOW.
    std::vector<internal::Monitor> monitors;
  };
  static constexpr uint64_t kDesktopMaxAgeMs = 1000;
  void WatchDesktop();
  // Changes of the root's properties and of the screens; true when the event was one.
  bool HandleDesktopEvent(XEvent& e);
  void ForgetDesktop();
  DesktopState ReadDesktop();
  DesktopState Desktop();
  bool HasWindowManager();

  // x11_backend.cc
  void EnsureWatch();
  void SendState(internal::Window* w, bool add, Atom a, Atom b);
  void SetLegacyName(::Window xid, const std::string& utf8);
  void SetName(::Window xid, const std::wstring& text);
  // WM_CLASS (|instance|, the program) and _NET_WM_PID.
  void SetIdentity(::Window xid, std::string instance);
  ::Window TopLevelOf(::Window xid);
  // The child of the root holding one of our windows, known without asking
  // once the window manager has framed it.
  ::Window FrameOf(internal::Window* w);
  void RequestActive(internal::Window* w);
  void SendToRoot(XEvent* e);

  // x11_events.cc
  void Process();
  void Handle(XEvent& e);
  void HandleKey(XEvent& e, HWND hwnd);
  HWND HwndOf(::Window xid);
  HWND HwndHolding(::Window xid);
  HWND UnderPointer(HWND fallback);
  bool Follows(const XEvent& e, int type, Atom atom);
  bool CountsAsFocusReport(const XEvent& e);
  bool FocusReportFollows(int type);
  void ReadState(HWND hwnd);

  // x11_clipboard.cc
  // Requests for the clipboard and its loss; true when the event was one of them.
  bool HandleClipboardEvent(XEvent& e);

  // x11_present.cc
  void ApplyInputShape(internal::Window* w);
  // Frees the window's transfer image.
  void ReleaseShm(X11Window* x);
  // Keeps a surface's segment for the next surface, for a while.
  void KeepSpare(std::unique_ptr<ShmImage> shm);
  // The spare when it holds `bytes`; otherwise null, and the spare is freed.
  std::unique_ptr<ShmImage> TakeSpare(size_t bytes);
  // The backend in use, when it is this one.
  static X11Backend* Current();
  void FreeShm(std::unique_ptr<ShmImage> shm);
  XImage* ShmImageFor(X11Window* x, int width, int height);
  bool FitImage(ShmImage* shm, X11Window* x, int width, int height);
  std::unique_ptr<ShmImage> AttachShm(X11Window* x, int width, int height);
  // AttachShm, unless the server refused this window lately.
  std::unique_ptr<ShmImage> AttachShmFor(X11Window* x, int width, int height);
  // Waits until the server has read `shm` (its completion, or a round trip).
  void AwaitShm(ShmImage* shm);
  // A put's completion; true when the event was one.
  bool HandleShmEvent(XEvent& e);
  bool CompositorRunning() override;
  bool SetOpacity(internal::Window* w, uint8_t alpha) override;
  void TrimSurfaceMemory() override { FreeShm(TakeSpare(SIZE_MAX)); }
  bool ApplyOpacity(X11Window* x, uint8_t alpha);
  void ShapeByAlpha(internal::Window* w, const uint8_t* bgra, int width, int height, int stride,
                    const RECT& dirty, uint8_t alpha);
  // Repairs an exposed area from the backing pixmap; false when the pixmap
  // does not cover it (nothing presented yet, or the window grew since).
  bool RepairFromBacking(internal::Window* w, const RECT& area);

  // x11_input_method.cc
  void OpenInputMethod();
  void CreateInputContext(X11Window* x, int width, int height);
  static int PreeditStart(XIC, XPointer data, XPointer);
  static void PreeditDone(XIM, XPointer data, XPointer);
  static void PreeditDraw(XIM, XPointer data, XPointer call);
  static void PreeditCaret(XIM, XPointer, XPointer) {}
  void ShowPreedit(ImeState* ime);

  // x11_text_windows.cc
  ::Window MakeTextWindow(std::unique_ptr<TextWindow> text, int x, int y, bool override_redirect);
  void DestroyTextWindow(::Window xid);
  void PutPicture(::Window xid, const TextPicture& picture);
  // Events of the port's text windows; true when the event was one of theirs.
  bool HandleTextWindowEvent(XEvent& e);
  void CentreBoxInFrame(TextWindow* box);

  Display* display_;
  int screen_;
  ::Window root_;
  Visual* argb_visual_ = nullptr;
  OwnedColormap argb_colormap_;
  OwnedIM xim_;
  bool shm_ = false;
  int shm_event_base_ = -1;
  std::mutex shm_mutex_;  // Guards the three below.
  std::unique_ptr<ShmImage> shm_spare_;
  UINT_PTR spare_timer_ = 0;
  std::map<ShmSeg, ShmImage*> shm_attached_;
  // Surface memory handed out, by its address.
  std::map<const uint8_t*, std::unique_ptr<ShmImage>> surfaces_;
  bool ime_callbacks_ = false;  // The input method reports composing.
  Atom compositor_selection_ = 0;
  bool compositor_ = false;
  uint64_t compositor_checked_ = 0;
  int randr_event_base_ = -1;
  std::mutex desktop_mutex_;
  DesktopState desktop_;  // Under desktop_mutex_, with the two below.
  uint64_t desktop_read_at_ = 0;
  uint64_t desktop_generation_ = 0;
  std::map<int, OwnedCursor> cursors_;
  std::map<::Window, HWND> xids_;
  // Tooltips, message boxes and composed text, by their X window.
  std::map<::Window, std::unique_ptr<TextWindow>> text_windows_;
  std::map<int, ::Window> boxes_;  // Open message boxes by id.
  int next_box_ = 1;
  std::map<internal::ThreadQueue*, int> watched_;
  // The unmapped window that owns the clipboard, and the text it offers.
  OwnedWindow clipboard_window_;
  std::string clipboard_text_;
  Atom clipboard_ = 0, targets_ = 0, text_atom_ = 0;
  Atom wm_delete_, wm_protocols_, motif_hints_, net_wm_name_, net_wm_pid_, utf8_, net_wm_state_, max_v_,
      max_h_, hidden_, skip_taskbar_, window_type_, type_utility_, type_dialog_, moveresize_,
      active_window_, workarea_, supporting_, supported_, restack_window_, frame_extents_,
      user_time_, opacity_;
};

}  // namespace platform::x11

#endif  // PLATFORM_X11_X11_BACKEND_IMPL_H_
