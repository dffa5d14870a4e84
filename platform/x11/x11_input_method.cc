// The input method: an input context per window and, where the input method
// reports composing to us, the text being composed in a small window.
// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/native_backend.h"
#include "platform/desktop_policy.h"
#include "platform/input.h"
#include "platform/rect.h"
#include "platform/utf8.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <string>

#include "platform/x11/x11_backend_impl.h"

namespace platform::x11 {

namespace {
constexpr uint32_t kPaper = 0xFFFFFFFF;
constexpr uint32_t kInk = 0xFF202020;
constexpr uint32_t kEdge = 0xFF767676;
}  // namespace

void X11Backend::OpenInputMethod() {
  // XMODIFIERS names the user's input method.
  XSetLocaleModifiers("");
  xim_.reset(XOpenIM(display_, nullptr, nullptr, nullptr));
  if (!xim_)
    return;
  XIMStyles* raw = nullptr;
  if (!XGetIMValues(xim_.get(), XNQueryInputStyle, &raw, nullptr) && raw) {
    XMemory<XIMStyles> styles(raw);
    for (unsigned i = 0; i < styles->count_styles; ++i) {
      if (styles->supported_styles[i] == (XIMPreeditCallbacks | XIMStatusNothing))
        ime_callbacks_ = true;
    }
  }
}

// Where the input method offers it, composing is reported to us (start, text,
// end) and we show the text being composed; otherwise the input method shows
// it in a window of its own and tells nothing, so no composition messages come.
// The area and colormap are given, as we know them: left out, the context
// asks the server for them, a round trip that a window manager busy with
// new windows makes cost milliseconds for every window made.
void X11Backend::CreateInputContext(X11Window* x, int width, int height) {
  ::Window xid = x->xid.get();
  XRectangle area{0, 0, static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
  XMemory<void> status(XVaCreateNestedList(0, XNArea, &area, XNColormap, x->colormap, nullptr));
  if (ime_callbacks_) {
    x->ime.backend = this;
    auto* data = reinterpret_cast<XPointer>(&x->ime);
    XICCallback start{data, &X11Backend::PreeditStart};
    XIMCallback done{data, &X11Backend::PreeditDone};
    XIMCallback draw{data, &X11Backend::PreeditDraw};
    XIMCallback caret{data, &X11Backend::PreeditCaret};
    XMemory<void> preedit(XVaCreateNestedList(
        0, XNPreeditStartCallback, &start, XNPreeditDoneCallback, &done, XNPreeditDrawCallback,
        &draw, XNPreeditCaretCallback, &caret, XNArea, &area, XNColormap, x->colormap, nullptr));
    x->xic.reset(XCreateIC(xim_.get(), XNInputStyle, XIMPreeditCallbacks | XIMStatusNothing,
                           XNClientWindow, xid, XNFocusWindow, xid, XNPreeditAttributes,
                           preedit.get(), XNStatusAttributes, status.get(), nullptr));
  }
  if (!x->xic) {
    XMemory<void> preedit(XVaCreateNestedList(0, XNArea, &area, XNColormap, x->colormap, nullptr));
    x->xic.reset(XCreateIC(xim_.get(), XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                           XNClientWindow, xid, XNFocusWindow, xid, XNPreeditAttributes,
                           preedit.get(), XNStatusAttributes, status.get(), nullptr));
  }
  // An input method refusing either attribute still gets a context.
  if (!x->xic) {
    x->xic.reset(XCreateIC(xim_.get(), XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                           XNClientWindow, xid, XNFocusWindow, xid, nullptr));
  }
  if (!x->xic)
    return;
  // The input method may need events of its own on the window.
  long filter = 0;
  if (!XGetICValues(x->xic.get(), XNFilterEvents, &filter, nullptr) && filter)
    XSelectInput(display_, xid, kWindowEventMask | filter);
}

int X11Backend::PreeditStart(XIC, XPointer data, XPointer) {
  auto* ime = reinterpret_cast<ImeState*>(data);
  ime->text.clear();
  internal::OnImeComposition(true);
  return -1;  // No limit on the length.
}

void X11Backend::PreeditDone(XIM, XPointer data, XPointer) {
  auto* ime = reinterpret_cast<ImeState*>(data);
  ime->text.clear();
  ime->backend->ShowPreedit(ime);
  internal::OnImeComposition(false);
}

void X11Backend::PreeditDraw(XIM, XPointer data, XPointer call) {
  auto* ime = reinterpret_cast<ImeState*>(data);
  auto* draw = reinterpret_cast<XIMPreeditDrawCallbackStruct*>(call);
  std::wstring& text = ime->text;
  size_t first = std::min<size_t>(std::max(0, draw->chg_first), text.size());
  size_t length = std::min<size_t>(std::max(0, draw->chg_length), text.size() - first);
  std::wstring inserted;
  if (draw->text) {
    if (draw->text->encoding_is_wchar) {
      for (unsigned short i = 0; draw->text->string.wide_char && i < draw->text->length; ++i)
        inserted += draw->text->string.wide_char[i];
    } else if (draw->text->string.multi_byte) {
      // Our locale is UTF-8 (see CreateX11Backend).
      inserted = Utf8ToWide(draw->text->string.multi_byte);
    }
  }
  text.replace(first, length, inserted);
  ime->backend->ShowPreedit(ime);
}

// The text being composed, in a small window under the pointer.
void X11Backend::ShowPreedit(ImeState* ime) {
  if (ime->window) {
    DestroyTextWindow(ime->window);
    ime->window = 0;
  }
  if (ime->text.empty()) {
    XFlush(display_);
    return;
  }
  constexpr int kPad = 4;
  SIZE size = MeasureText(ime->text, 0);
  auto tip = std::make_unique<TextWindow>();
  int width = size.cx + 2 * kPad, height = size.cy + 2 * kPad;
  tip->picture = TextPicture{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  FillRect(&tip->picture, RECT{0, 0, width, height}, kPaper);
  FrameRect(&tip->picture, RECT{0, 0, width, height}, kEdge);
  DrawText(&tip->picture, ime->text, kPad, kPad, 0, kInk);
  // Underlined, as text still being composed is shown.
  FillRect(&tip->picture, RECT{kPad, height - kPad, width - kPad, height - kPad + 1}, kInk);
  POINT pointer = internal::CursorPosition();
  POINT at = internal::KeepOnWorkArea(POINT{pointer.x, pointer.y + 20}, SIZE{width, height});
  ime->window = MakeTextWindow(std::move(tip), at.x, at.y, true);
  XMapRaised(display_, ime->window);
  XFlush(display_);
}

}  // namespace platform::x11
