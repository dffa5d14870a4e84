// The port's own text windows: tooltips and message boxes. Where they go and
// how a box is modal is decided by the common layer (popups.cc); here they are
// drawn, shown, and answer their own input.
// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/native_backend.h"
#include "platform/rect.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/x11/x11_backend_impl.h"

namespace platform::x11 {

using internal::Window;

namespace {

// Colours are 0xAARRGGBB, and all of them are fully opaque because PutPicture sends the pixels to
// the server unchanged.
constexpr uint32_t kPaper = 0xFFFFFFFF;
constexpr uint32_t kInk = 0xFF202020;
constexpr uint32_t kTipPaper = 0xFFFFFFE1;
constexpr uint32_t kEdge = 0xFF767676;
constexpr uint32_t kButton = 0xFFE8E8E8;
constexpr int kTipPad = 5;

// The pixel count is computed in size_t so that width * height is not multiplied as int, and the
// picture is then painted with its background.
TextPicture Blank(int width, int height, uint32_t paper) {
  TextPicture picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  FillRect(&picture, RECT{0, 0, width, height}, paper);
  return picture;
}

// Gives the wrap width inside the tooltip's padding; for example, a max of 300 gives 290. The
// result is at least 1, so a tiny maximum still wraps instead of turning wrapping off, and a
// non-positive maximum gives 0, meaning no wrapping.
int TipWrap(int max_width) { return max_width > 0 ? std::max(1, max_width - 2 * kTipPad) : 0; }

}  // namespace

// A window on the default visual showing the text window's picture, unmapped.
::Window X11Backend::MakeTextWindow(std::unique_ptr<TextWindow> text, int x, int y,
                                    bool override_redirect) {
  // Tooltips pass true here, so the window manager neither frames nor places them.
  XSetWindowAttributes attrs{};
  attrs.override_redirect = override_redirect;
  attrs.background_pixel = WhitePixel(display_, screen_);
  attrs.border_pixel = BlackPixel(display_, screen_);
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                     StructureNotifyMask;
  const TextPicture& picture = text->picture;
  ::Window xid = XCreateWindow(display_, root_, x, y, picture.width, picture.height, 0,
                               CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask,
                               &attrs);
  // Equal minimum and maximum sizes, plus a user-given position, ask the window manager to keep
  // the size fixed and place the window at x, y.
  XSizeHints hints{};
  hints.flags = PPosition | USPosition | PMinSize | PMaxSize;
  hints.x = x;
  hints.y = y;
  hints.min_width = hints.max_width = picture.width;
  hints.min_height = hints.max_height = picture.height;
  XSetWMNormalHints(display_, xid, &hints);
  // The map entry owns the TextWindow; DestroyTextWindow only erases that entry and flushes.
  text->xid = OwnedWindow(display_, xid);
  text_windows_[xid] = std::move(text);
  return xid;
}

void X11Backend::DestroyTextWindow(::Window xid) {
  text_windows_.erase(xid);
  XFlush(display_);
}

// XCreateImage does not copy the data: the image points into the picture's vector, which must
// outlive this call.
void X11Backend::PutPicture(::Window xid, const TextPicture& picture) {
  // Opaque pictures: the default visual takes the same 32-bit pixels.
  OwnedImage image(XCreateImage(display_, DefaultVisual(display_, screen_),
                                DefaultDepth(display_, screen_), ZPixmap, 0,
                                const_cast<char*>(reinterpret_cast<const char*>(picture.pixels.data())),
                                picture.width, picture.height, 32, picture.width * 4));
  // If the image cannot be created, nothing is drawn.
  if (!image)
    return;
  OwnedGC gc(display_, XCreateGC(display_, xid, 0, nullptr));
  // The whole picture is drawn each time, at the window's origin.
  XPutImage(display_, xid, gc.get(), image.get(), 0, 0, 0, 0, picture.width, picture.height);
  XFlush(display_);
}

// Tooltips ----------------------------------------------------------------------

SIZE X11Backend::MeasureTooltip(const std::wstring& text, int max_width) {
  // Adds the padding on both sides; for example, text measuring 100×16 gives a tooltip of 110×26.
  SIZE size = MeasureText(text, TipWrap(max_width));
  return SIZE{size.cx + 2 * kTipPad, size.cy + 2 * kTipPad};
}

void X11Backend::ShowTooltip(Window* owner, const std::wstring& text, RECT where, int max_width) {
  // Each owner has at most one tooltip: any earlier one is destroyed first.
  HideTooltip(owner);
  auto tip = std::make_unique<TextWindow>();
  // The picture takes its size from `where`, not from the text, so callers size `where` with
  // MeasureTooltip.
  int width = RectWidth(where), height = RectHeight(where);
  tip->picture = Blank(width, height, kTipPaper);
  FrameRect(&tip->picture, RECT{0, 0, width, height}, kEdge);
  DrawText(&tip->picture, text, kTipPad, kTipPad, TipWrap(max_width), kInk);
  ::Window xid = MakeTextWindow(std::move(tip), where.left, where.top, true);
  // Tooltips never take the pointer: it stays on the window that asked.
  OwnedRegion empty(display_, XFixesCreateRegion(display_, nullptr, 0));
  // An empty input shape lets clicks pass through the tooltip.
  XFixesSetWindowShapeRegion(display_, xid, ShapeInput, 0, 0, empty.get());
  // The owner records the tooltip so that HideTooltip can find it.
  Of(owner)->tooltip = xid;
  XMapRaised(display_, xid);
  XFlush(display_);
}

void X11Backend::HideTooltip(Window* owner) {
  X11Window* x = Of(owner);
  // If there is no owner record or no tooltip, there is nothing to do.
  if (!x || !x->tooltip)
    return;
  DestroyTextWindow(x->tooltip);
  // Clearing the id stops a later hide from destroying an id that is already gone.
  x->tooltip = 0;
}

// Message boxes -----------------------------------------------------------------

int X11Backend::OpenMessageBox(Window* owner, const std::wstring& text,
                               const std::wstring& caption, RECT centre_on) {
  EnsureWatch();
  constexpr int kPad = 18, kButtonW = 88, kButtonH = 28, kWrap = 420;
  SIZE text_size = MeasureText(text, kWrap);
  auto box = std::make_unique<TextWindow>();
  // The width is at least the button plus padding. For text of 200×32, the width is max(236, 124)
  // = 236 and the height is 32 + 54 + 28 = 114.
  int width = std::max<int>(text_size.cx + 2 * kPad, kButtonW + 2 * kPad);
  int height = text_size.cy + 3 * kPad + kButtonH;
  box->picture = Blank(width, height, kPaper);
  DrawText(&box->picture, text, kPad, kPad, kWrap, kInk);
  // With width 236 and height 114, the button spans 74 to 162 horizontally and 68 to 96
  // vertically.
  box->button = RECT{(width - kButtonW) / 2, height - kPad - kButtonH, (width + kButtonW) / 2,
                     height - kPad};
  FillRect(&box->picture, box->button, kButton);
  FrameRect(&box->picture, box->button, kEdge);
  // The measured size of the label centres "OK" within the button.
  SIZE ok = MeasureText(L"OK", 0);
  DrawText(&box->picture, L"OK", box->button.left + (kButtonW - ok.cx) / 2,
           box->button.top + (kButtonH - ok.cy) / 2, 0, kInk);
  FrameRect(&box->picture, RECT{0, 0, width, height}, kEdge);
  box->is_box = true;
  box->centre_on = centre_on;
  // This first position ignores the window manager's frame; CentreBoxInFrame corrects it on
  // MapNotify.
  POINT at = CentredOn(centre_on, SIZE{width, height});
  ::Window xid = MakeTextWindow(std::move(box), at.x, at.y, false);
  SetName(xid, caption);
  SetIdentity(xid, "MessageBox");
  // Registering WM_DELETE_WINDOW makes the frame's close button arrive as a ClientMessage, which
  // HandleTextWindowEvent treats as an answer.
  Atom protocols = wm_delete_;
  XSetWMProtocols(display_, xid, &protocols, 1);
  // Only moving and closing: no minimise or maximise buttons on the frame.
  long motif[5] = {1, 4 | 32, 0, 0, 0};
  XChangeProperty(display_, xid, motif_hints_, motif_hints_, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(motif), 5);
  XChangeProperty(display_, xid, window_type_, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&type_dialog_), 1);
  // The box is marked transient for its owner only when the owner has a native window.
  if (owner && owner->native)
    XSetTransientForHint(display_, xid, Of(owner)->xid.get());
  XMapRaised(display_, xid);
  // The position is requested again after mapping, in case the window manager placed the box
  // elsewhere.
  XMoveWindow(display_, xid, at.x, at.y);
  XFlush(display_);
  // Callers hold this id, not the X window; boxes_ maps the id to the window.
  int id = next_box_++;
  boxes_[id] = xid;
  return id;
}

// An unknown id, or a box whose window is gone, counts as answered, so a caller polling this
// function does not wait forever.
bool X11Backend::MessageBoxAnswered(int box) {
  auto it = boxes_.find(box);
  if (it == boxes_.end())
    return true;
  auto text = text_windows_.find(it->second);
  return text == text_windows_.end() || text->second->answered;
}

// An unknown id is ignored; otherwise both the window and the id are removed.
void X11Backend::CloseMessageBox(int box) {
  auto it = boxes_.find(box);
  if (it == boxes_.end())
    return;
  DestroyTextWindow(it->second);
  boxes_.erase(it);
}

// A window manager's frame is known once it maps the box: centre the whole.
void X11Backend::CentreBoxInFrame(TextWindow* box) {
  ::Window xid = box->xid.get();
  // Frame extents are read as left, right, top, bottom.
  Property frame = ReadProperty(display_, xid, frame_extents_, XA_CARDINAL, 4);
  // Without all four extents, the box keeps its position.
  if (frame.count != 4)
    return;
  const long* extents = frame.longs();
  // For a 236×114 picture with extents 2, 2, 30, 2, the framed size is 240×146.
  int width = box->picture.width + static_cast<int>(extents[0] + extents[1]);
  int height = box->picture.height + static_cast<int>(extents[2] + extents[3]);
  POINT at = CentredOn(box->centre_on, SIZE{width, height});
  XMoveWindow(display_, xid, at.x, at.y);
  XFlush(display_);
}

bool X11Backend::HandleTextWindowEvent(XEvent& e) {
  // Events for windows not in the map return false so the caller can handle them elsewhere.
  auto it = text_windows_.find(e.xany.window);
  if (it == text_windows_.end())
    return false;
  TextWindow* text = it->second.get();
  if (e.type == Expose) {
    // Only the last Expose in a series repaints, and it repaints the whole picture once.
    if (e.xexpose.count == 0)
      PutPicture(text->xid.get(), text->picture);
    // Focus is given once, on the first exposure, when the box is certainly viewable, since X
    // refuses focus to an unviewable window.
    if (text->is_box && !text->focused && !text->answered) {
      text->focused = true;
      XSetInputFocus(display_, text->xid.get(), RevertToParent, CurrentTime);
    }
    return true;
  }
  // Tooltips and answered boxes absorb every other event without acting on it.
  if (!text->is_box || text->answered)
    return true;
  // Each box answers its own input, whichever box is innermost.
  bool answer = false;
  switch (e.type) {
    case MapNotify:
      CentreBoxInFrame(text);
      break;
    case ButtonRelease:
      // The coordinates are relative to the window, which match the picture's coordinates used for
      // the button.
      answer = e.xbutton.button == Button1 && PtInRect(text->button, POINT{e.xbutton.x, e.xbutton.y});
      break;
    case KeyPress: {
      // Index 0 takes the keysym without modifiers, so Shift does not change which keys answer.
      KeySym sym = XLookupKeysym(&e.xkey, 0);
      answer = sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape || sym == XK_space;
      break;
    }
    case ClientMessage:
      answer = e.xclient.message_type == wm_protocols_ &&
               static_cast<Atom>(e.xclient.data.l[0]) == wm_delete_;
      break;
    default:
      break;
  }
  if (answer) {
    // `answered` is what MessageBoxAnswered reports. The window stays in text_windows_ until
    // CloseMessageBox removes it.
    text->answered = true;
    // Gone at once; its MessageBoxW returns when the boxes opened after it have.
    XUnmapWindow(display_, text->xid.get());
    XFlush(display_);
  }
  return true;
}

}  // namespace platform::x11
