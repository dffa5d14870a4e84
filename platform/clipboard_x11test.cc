// The clipboard as other X clients see it: they read our text in the forms
// they ask for, and taking the clipboard from us ends our offer.
#include "platform/clipboard.h"

#include <X11/Xatom.h>

#include "gtest/gtest.h"
#include "platform/x11/x11_test_support.h"

namespace platform {
namespace {

using x11test::X11Test;

class ClipboardX11Test : public X11Test {
 protected:
  void SetUp() override {
    reader_ = XCreateSimpleWindow(display(), DefaultRootWindow(display()), 0, 0, 1, 1, 0, 0, 0);
    clipboard_ = XInternAtom(display(), "CLIPBOARD", False);
  }
  void TearDown() override {
    XDestroyWindow(display(), reader_);
    X11Test::TearDown();
  }

  // Asks the clipboard's owner for `target` as another client would; false
  // when the owner refused or never answered.
  bool Read(Atom target, Atom* type, std::string* bytes) {
    Atom property = XInternAtom(display(), "DSKM_CLIP", False);
    XConvertSelection(display(), clipboard_, target, property, reader_, CurrentTime);
    XFlush(display());
    XEvent e;
    bool answered = WaitFor([&] {
      return XCheckTypedWindowEvent(display(), reader_, SelectionNotify, &e) == True;
    });
    if (!answered || e.xselection.property == None)
      return false;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(display(), reader_, property, 0, 1 << 20, True, AnyPropertyType, type,
                       &format, &n, &after, &data);
    bytes->assign(reinterpret_cast<char*>(data), format == 32 ? n * sizeof(long) : n);
    XFree(data);
    return true;
  }

  ::Window reader_ = 0;
  Atom clipboard_ = 0;
};

TEST_F(ClipboardX11Test, OtherClientsReadTheTextInTheFormsTheyAskFor) {
  ASSERT_TRUE(SetClipboardText(L"caf\u00e9 \u4f60\u597d"));
  Atom type;
  std::string bytes;
  ASSERT_TRUE(Read(XInternAtom(display(), "UTF8_STRING", False), &type, &bytes));
  EXPECT_EQ(bytes, "caf\xc3\xa9 \xe4\xbd\xa0\xe5\xa5\xbd");
  ASSERT_TRUE(Read(XA_STRING, &type, &bytes));
  EXPECT_EQ(bytes, "caf\xe9 ??");
  ASSERT_TRUE(Read(XInternAtom(display(), "TARGETS", False), &type, &bytes));
  EXPECT_EQ(type, XA_ATOM);
  // A form we do not offer is refused, not answered with something else.
  EXPECT_FALSE(Read(XInternAtom(display(), "image/png", False), &type, &bytes));

  // Copying again replaces the text.
  ASSERT_TRUE(SetClipboardText(L"second"));
  ASSERT_TRUE(Read(XInternAtom(display(), "UTF8_STRING", False), &type, &bytes));
  EXPECT_EQ(bytes, "second");
  EXPECT_EQ(OwnClipboardText(), L"second");
}

TEST_F(ClipboardX11Test, AnotherClientTakingTheClipboardEndsOurOffer) {
  ASSERT_TRUE(SetClipboardText(L"ours"));
  XSetSelectionOwner(display(), clipboard_, reader_, CurrentTime);
  XSync(display(), False);
  EXPECT_TRUE(WaitFor([] { return OwnClipboardText().empty(); }));
}

}  // namespace
}  // namespace platform
