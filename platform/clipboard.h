// The clipboard: text this program offers to others. On X11 this is the
// CLIPBOARD selection, answered for as long as no other client takes it; the
// headless backend only records it. UI thread (the thread that put the text
// there answers the requests for it).
#ifndef PLATFORM_CLIPBOARD_H_
#define PLATFORM_CLIPBOARD_H_

#include <string>

namespace platform {

// Offers |text| on the clipboard, replacing what any program put there. False
// when the clipboard could not be taken (nothing changes then).
bool SetClipboardText(const std::wstring& text);

// The text this program last put on the clipboard, while it still owns it;
// empty once another program has taken the clipboard.
std::wstring OwnClipboardText();

}  // namespace platform

#endif  // PLATFORM_CLIPBOARD_H_
