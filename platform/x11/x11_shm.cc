// Shared-memory images for presenting. A window's surface lives in a segment
// where it can (surface memory): the server reads the program's own pixels,
// and nothing is copied. A segment is also the transfer image of presents
// that need a copy. Attaching one costs a round trip (a refusal must be caught
// before the segment is used), so the segment of a surface gone is kept a
// short while for the next one, no longer: memory nobody draws in would stay
// with the program. A transfer image goes with its use. A put's
// completion comes back as an event; the program waits for the server only
// when it would write over a segment whose put the server has not read yet.
// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/message_queue.h"
#include "platform/native_backend.h"
#include "platform/thread_queue.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/x11/x11_backend_impl.h"
#include "platform/x11/x11_error_trap.h"

namespace platform::x11 {

using internal::Window;

namespace {

// After a refused attach a window tries again this much later, a few times.
constexpr uint64_t kShmRetryMs = 1000;
constexpr int kShmAttempts = 3;
// A surface's segment is kept this long for the next surface (a window made
// again, a toast burst, a shadow painted anew), then handed back.
constexpr UINT kSpareKeepMs = 1000;

}  // namespace

void X11Backend::FreeShm(std::unique_ptr<ShmImage> shm) {
  if (!shm)
    return;
  {
    std::lock_guard<std::mutex> lock(shm_mutex_);
    shm_attached_.erase(shm->segment.shmseg);
  }
  // The segment was marked for removal when attached: it goes once the
  // server has detached too, so ours may go first.
  XShmDetach(display_, &shm->segment);
  XFlush(display_);
  void* address = shm->segment.shmaddr;
  shm.reset();
  shmdt(address);
}

void X11Backend::ReleaseShm(X11Window* x) {
  if (x->shm)
    FreeShm(std::move(x->shm));
}

void X11Backend::KeepSpare(std::unique_ptr<ShmImage> shm) {
  std::unique_ptr<ShmImage> previous;
  {
    std::lock_guard<std::mutex> lock(shm_mutex_);
    previous = std::move(shm_spare_);
    shm_spare_ = std::move(shm);
    // A thread timer, restarted by every spare kept on the same thread.
    spare_timer_ = SetTimer(nullptr, spare_timer_, kSpareKeepMs, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      if (X11Backend* backend = Current())
        backend->FreeShm(backend->TakeSpare(SIZE_MAX));
    });
  }
  FreeShm(std::move(previous));
}

std::unique_ptr<ShmImage> X11Backend::TakeSpare(size_t bytes) {
  std::unique_ptr<ShmImage> spare;
  {
    std::lock_guard<std::mutex> lock(shm_mutex_);
    spare = std::move(shm_spare_);
  }
  if (spare && spare->bytes >= bytes)
    return spare;
  // Too small: the next surfaces are likelier to be like this one.
  FreeShm(std::move(spare));
  return nullptr;
}

// Makes `shm`'s image `width` x `height` for the window's visual; false when
// the segment is too small. Only the image's header changes.
bool X11Backend::FitImage(ShmImage* shm, X11Window* x, int width, int height) {
  XImage* now = shm->image.get();
  if (now && now->width == width && now->height == height && now->depth == x->depth)
    return true;
  OwnedImage image(XShmCreateImage(display_, x->visual, static_cast<unsigned>(x->depth), ZPixmap,
                                   shm->segment.shmaddr, &shm->segment, width, height));
  if (!image || static_cast<size_t>(image->bytes_per_line) * height > shm->bytes)
    return false;
  shm->image = std::move(image);
  return true;
}

// A shared-memory image of the window's size; null when there is none (the
// server cannot share memory with us, or refused this window lately).
XImage* X11Backend::ShmImageFor(X11Window* x, int width, int height) {
  if (!shm_ || !use_shm.load())
    return nullptr;
  if (x->shm && FitImage(x->shm.get(), x, width, height))
    return x->shm->image.get();
  ReleaseShm(x);
  x->shm = AttachShmFor(x, width, height);
  return x->shm ? x->shm->image.get() : nullptr;
}

std::unique_ptr<ShmImage> X11Backend::AttachShmFor(X11Window* x, int width, int height) {
  uint64_t now = internal::NowMs();
  if (x->shm_failures >= kShmAttempts || now < x->shm_retry_at)
    return nullptr;
  std::unique_ptr<ShmImage> shm = AttachShm(x, width, height);
  if (!shm) {
    ++x->shm_failures;
    x->shm_retry_at = now + kShmRetryMs;
    return nullptr;
  }
  x->shm_failures = 0;
  return shm;
}

uint8_t* X11Backend::AllocateSurfaceMemory(Window* w, int width, int height) {
  if (!shm_ || !use_shm.load())
    return nullptr;
  X11Window* x = Of(w);
  std::unique_ptr<ShmImage> shm = TakeSpare(static_cast<size_t>(width) * height * 4);
  if (shm) {
    if (shm->in_flight)
      AwaitShm(shm.get());
    if (FitImage(shm.get(), x, width, height))
      std::memset(shm->segment.shmaddr, 0, static_cast<size_t>(width) * height * 4);
    else
      FreeShm(std::move(shm));
  }
  if (!shm)
    shm = AttachShmFor(x, width, height);
  // Rows must be exactly the surface's.
  if (!shm || static_cast<size_t>(shm->image->bytes_per_line) != static_cast<size_t>(width) * 4) {
    FreeShm(std::move(shm));
    return nullptr;
  }
  auto* pixels = reinterpret_cast<uint8_t*>(shm->segment.shmaddr);
  std::lock_guard<std::mutex> lock(shm_mutex_);
  surfaces_[pixels] = std::move(shm);
  return pixels;
}

void X11Backend::FreeSurfaceMemory(uint8_t* pixels) {
  std::unique_ptr<ShmImage> shm;
  {
    std::lock_guard<std::mutex> lock(shm_mutex_);
    auto it = surfaces_.find(pixels);
    if (it == surfaces_.end())
      return;
    shm = std::move(it->second);
    surfaces_.erase(it);
  }
  KeepSpare(std::move(shm));
}

void X11Backend::BeginPaint(Window* w) {
  X11Window* x = Of(w);
  if (!x || !x->put_from)
    return;
  ShmImage* shm = nullptr;
  {
    std::lock_guard<std::mutex> lock(shm_mutex_);
    auto it = shm_attached_.find(x->put_from);
    if (it != shm_attached_.end() && it->second->in_flight)
      shm = it->second;
  }
  if (shm)
    AwaitShm(shm);
}

std::unique_ptr<ShmImage> X11Backend::AttachShm(X11Window* x, int width, int height) {
  auto shm = std::make_unique<ShmImage>();
  OwnedImage image(XShmCreateImage(display_, x->visual, static_cast<unsigned>(x->depth), ZPixmap,
                                   nullptr, &shm->segment, width, height));
  if (!image)
    return nullptr;
  size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
  shm->bytes = bytes;
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0)
    return nullptr;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return nullptr;
  }
  shm->segment.shmid = id;
  shm->segment.shmaddr = image->data = static_cast<char*>(address);
  shm->segment.readOnly = True;
  if (fail_next_attach_check.exchange(false)) {
    OwnedWindow unmapped(display_, XCreateSimpleWindow(display_, root_, 0, 0, 1, 1, 0, 0, 0));
    IssueFailingRequest(display_, unmapped.get());
  }
  // Only an error answering the attach itself means it failed; other
  // requests' errors (a focus change racing a window manager) may come too.
  unsigned long serial = ArmErrorTrap(display_);
  XShmAttach(display_, &shm->segment);
  XSync(display_, False);
  // Marked for removal now: it goes once both sides have detached.
  shmctl(id, IPC_RMID, nullptr);
  if (RequestFailed(display_, serial)) {
    shmdt(address);
    return nullptr;
  }
  shm->image = std::move(image);
  std::lock_guard<std::mutex> lock(shm_mutex_);
  shm_attached_[shm->segment.shmseg] = shm.get();
  return shm;
}

void X11Backend::AwaitShm(ShmImage* shm) {
  // Mostly its completion has come already and waits in the queue.
  struct Look {
    int type;
    ShmSeg segment;
  } look{shm_event_base_ + ShmCompletion, shm->segment.shmseg};
  auto match = [](Display*, XEvent* e, XPointer arg) -> Bool {
    auto* l = reinterpret_cast<Look*>(arg);
    return e->type == l->type &&
           reinterpret_cast<XShmCompletionEvent*>(e)->shmseg == l->segment;
  };
  XEvent e;
  if (!XCheckIfEvent(display_, &e, match, reinterpret_cast<XPointer>(&look))) {
    // Once this returns the server has read it, and its completion is queued:
    // taken out, so that it cannot pass for that of the next put.
    XSync(display_, False);
    XCheckIfEvent(display_, &e, match, reinterpret_cast<XPointer>(&look));
  }
  shm->in_flight = false;
}

bool X11Backend::HandleShmEvent(XEvent& e) {
  if (shm_event_base_ < 0 || e.type != shm_event_base_ + ShmCompletion)
    return false;
  ShmSeg segment = reinterpret_cast<XShmCompletionEvent*>(&e)->shmseg;
  std::lock_guard<std::mutex> lock(shm_mutex_);
  auto it = shm_attached_.find(segment);
  if (it != shm_attached_.end())
    it->second->in_flight = false;
  return true;
}

}  // namespace platform::x11
