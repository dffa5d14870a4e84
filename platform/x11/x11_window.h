// The X11 backend's records: its part of a port window, and the port's own
// text windows (tooltips, the message box, text being composed). Private to
// the X11 backend.
#ifndef PLATFORM_X11_X11_WINDOW_H_
#define PLATFORM_X11_X11_WINDOW_H_

// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/window_record.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/x11_handles.h"
#include "platform/x11/x11_text.h"

namespace platform::x11 {

class X11Backend;

// What the input method is composing for one window.
struct ImeState {
  X11Backend* backend = nullptr;
  std::wstring text;
  ::Window window = 0;  // The text window showing `text`.
};

// What our windows hear of the server.
constexpr long kWindowEventMask = ExposureMask | StructureNotifyMask | PointerMotionMask |
                                  ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                                  KeyReleaseMask | FocusChangeMask | EnterWindowMask |
                                  LeaveWindowMask | PropertyChangeMask;

// A shared-memory image, attached to the server. The server may still be
// reading it while `in_flight`: until its put's completion comes back.
struct ShmImage {
  XShmSegmentInfo segment{};
  size_t bytes = 0;  // Of the segment.
  OwnedImage image;  // Over the whole segment or the start of it.
  std::atomic<bool> in_flight{false};
};

struct X11Window : internal::NativeWindow {
  OwnedWindow xid;
  int depth = 24;
  Visual* visual = nullptr;
  Colormap colormap = 0;
  OwnedGC gc;
  OwnedIC xic;
  bool known_to_server = false;  // Made for sure: a round trip followed its creation.
  bool mapped = false;    // Asked to be on the screen.
  bool map_seen = false;  // Reported on the screen (MapNotify, no UnmapNotify since).
  ::Window parent = 0;     // As last reported: the root, or a window manager's frame.
  ::Window top_level = 0;  // The child of the root holding it; 0: not known yet.
  ::Window tooltip = 0;  // A text window.
  ImeState ime;
  unsigned long geometry_serial = 0;  // Of our last move or resize request.
  // The last frame presented, kept in the server: exposures are repaired from
  // it at once, whether or not the program paints again.
  OwnedPixmap backing;
  int backing_width = 0;
  int backing_height = 0;
  uint8_t opacity = 255;      // As last set for the compositor.
  bool alpha_shaped = false;  // The bounding shape follows the alpha channel.
  int alpha_width = 0;
  std::vector<std::vector<std::pair<int, int>>> alpha_rows;  // Solid runs per row.
  // Shared-memory image of the window's size for presents that need a copy
  // (a surface not in surface memory, or a constant alpha being applied);
  // freed once the window presents from its surface memory again.
  std::unique_ptr<ShmImage> shm;
  // The surface memory segment last put from; 0: none.
  ShmSeg put_from = 0;
  int shm_failures = 0;      // Attaches refused for this window.
  uint64_t shm_retry_at = 0;  // No attach is tried before (ms).
  // A state asked of the window manager and not yet reported back by it.
  bool expect = false;
  bool expect_hidden = false;
  bool expect_maximized = false;
  uint64_t expect_until = 0;
};

// The port's own text windows.
struct TextWindow {
  OwnedWindow xid;
  TextPicture picture;
  RECT button{};      // The message box's OK button.
  RECT centre_on{};   // The message box is centred on this area.
  bool is_box = false;
  bool answered = false;
  bool focused = false;
};

}  // namespace platform::x11

#endif  // PLATFORM_X11_X11_WINDOW_H_
