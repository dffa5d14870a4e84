// The clipboard on X11: an unmapped window of ours owns the CLIPBOARD selection
// and answers other clients' requests for its text until one of them takes it.
// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/native_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

#include "platform/utf8.h"
#include "platform/x11/x11_backend_impl.h"

namespace platform::x11 {

namespace {

// STRING is Latin-1; what it cannot carry becomes '?'.
std::string ToLatin1(const std::string& utf8) {
  std::string out;
  for (wchar_t c : Utf8ToWide(utf8))
    out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

}  // namespace

bool X11Backend::OwnClipboard(const std::string& utf8) {
  if (!clipboard_window_) {
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    text_atom_ = XInternAtom(display_, "TEXT", False);
    clipboard_window_ = OwnedWindow(
        display_, XCreateSimpleWindow(display_, root_, -10, -10, 1, 1, 0, 0, 0));
    if (!clipboard_window_)
      return false;
  }
  // Requests arrive on this thread's queue, like every event of ours.
  EnsureWatch();
  XSetSelectionOwner(display_, clipboard_, clipboard_window_.get(), CurrentTime);
  if (XGetSelectionOwner(display_, clipboard_) != clipboard_window_.get())
    return false;
  clipboard_text_ = utf8;
  XFlush(display_);
  return true;
}

bool X11Backend::OwnsClipboard() {
  return clipboard_window_ &&
         XGetSelectionOwner(display_, clipboard_) == clipboard_window_.get();
}

bool X11Backend::HandleClipboardEvent(XEvent& e) {
  if (!clipboard_window_ || e.xany.window != clipboard_window_.get())
    return false;
  if (e.type == SelectionClear) {
    clipboard_text_.clear();
    return true;
  }
  if (e.type != SelectionRequest)
    return true;
  const XSelectionRequestEvent& request = e.xselectionrequest;
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = display_;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // Clients older than ICCCM 2 name no property: the target stands for it.
  Atom property = request.property != None ? request.property : request.target;
  reply.property = None;
  // One property change carries the text; larger texts (which would need the
  // incremental protocol) are refused rather than cut.
  const size_t limit = static_cast<size_t>(XMaxRequestSize(display_)) * 4 - 256;
  if (request.selection == clipboard_) {
    if (request.target == targets_) {
      Atom offered[] = {targets_, utf8_, text_atom_, XA_STRING};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offered), 4);
      reply.property = property;
    } else if ((request.target == utf8_ || request.target == text_atom_) &&
               clipboard_text_.size() < limit) {
      XChangeProperty(display_, request.requestor, property, utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(clipboard_text_.data()),
                      static_cast<int>(clipboard_text_.size()));
      reply.property = property;
    } else if (request.target == XA_STRING && clipboard_text_.size() < limit) {
      std::string latin1 = ToLatin1(clipboard_text_);
      XChangeProperty(display_, request.requestor, property, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(latin1.data()),
                      static_cast<int>(latin1.size()));
      reply.property = property;
    }
  }
  XEvent out{};
  out.xselection = reply;
  XSendEvent(display_, request.requestor, False, NoEventMask, &out);
  XFlush(display_);
  return true;
}

}  // namespace platform::x11
