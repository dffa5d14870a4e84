// Shared-memory images for presenting. Attaching a segment costs a round trip
// (a refusal must be caught before the image is used), so a window's image
// outlives the window as a spare for the next one. A put's completion comes
// back as an event; a frame waits for the server only when it would write
// over an image whose put the server has not read yet.
// The port's headers first: X11's macros (Status, CursorShape) clash with them.
#include "platform/native_backend.h"
#include "platform/thread_queue.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <memory>
#include <mutex>
#include <utility>

#include "platform/x11/x11_backend_impl.h"
#include "platform/x11/x11_error_trap.h"

namespace platform::x11 {

namespace {

// After a refused attach a window tries again this much later, a few times.
constexpr uint64_t kShmRetryMs = 1000;
constexpr int kShmAttempts = 3;

size_t Bytes(const ShmImage& shm) {
  return static_cast<size_t>(shm.image->bytes_per_line) * shm.image->height;
}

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
  if (!x->shm)
    return;
  std::unique_ptr<ShmImage> shm = std::move(x->shm);
  {
    std::lock_guard<std::mutex> lock(shm_mutex_);
    if (shm_spares_.size() < kShmSpares && Bytes(*shm) <= kShmSpareMaxBytes) {
      shm_spares_.push_back(std::move(shm));
      return;
    }
  }
  FreeShm(std::move(shm));
}

// A shared-memory image of at least the window's size; null when there is
// none (the server cannot share memory with us, or refused this window lately).
XImage* X11Backend::ShmImageFor(X11Window* x, int width, int height) {
  if (!shm_ || !use_shm.load())
    return nullptr;
  auto fits = [&](const ShmImage& shm) {
    return shm.image->depth == x->depth && shm.image->width >= width &&
           shm.image->height >= height;
  };
  if (x->shm && fits(*x->shm))
    return x->shm->image.get();
  ReleaseShm(x);
  {
    // The smallest spare that fits.
    std::lock_guard<std::mutex> lock(shm_mutex_);
    auto best = shm_spares_.end();
    for (auto it = shm_spares_.begin(); it != shm_spares_.end(); ++it) {
      if (fits(**it) && (best == shm_spares_.end() || Bytes(**it) < Bytes(**best)))
        best = it;
    }
    if (best != shm_spares_.end()) {
      x->shm = std::move(*best);
      shm_spares_.erase(best);
      return x->shm->image.get();
    }
  }
  uint64_t now = internal::NowMs();
  if (x->shm_failures >= kShmAttempts || now < x->shm_retry_at)
    return nullptr;
  x->shm = AttachShm(x, width, height);
  if (!x->shm) {
    ++x->shm_failures;
    x->shm_retry_at = now + kShmRetryMs;
    return nullptr;
  }
  x->shm_failures = 0;
  return x->shm->image.get();
}

std::unique_ptr<ShmImage> X11Backend::AttachShm(X11Window* x, int width, int height) {
  auto shm = std::make_unique<ShmImage>();
  OwnedImage image(XShmCreateImage(display_, x->visual, static_cast<unsigned>(x->depth), ZPixmap,
                                   nullptr, &shm->segment, width, height));
  if (!image)
    return nullptr;
  size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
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
