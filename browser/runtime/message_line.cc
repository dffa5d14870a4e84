/*
 * Implements both ends of a framed stream socket between browser and page. MessageLine writes
 * frames from any thread, first straight to the socket and otherwise queuing the bytes in pending_
 * under mutex_. A GLib fd source on the runtime context drains the queue. PageRoute decides per
 * message between the engine callback, the line, and a post to the runtime thread; it drops
 * messages for stale documents and uses posted_ to keep their order. On the page side, LineWatch
 * reads the socket in bounded turns and feeds a LineReader, which validates and decodes frames for
 * the on_message callback.
 */
#include "browser/runtime/message_line.h"

#include <errno.h>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

#include "browser/runtime/message_codec.h"
#include "browser/runtime/runtime_strings.h"

namespace cef_runtime {

// GLib callbacks reach private members through this friend. Writable's data is a heap shared_ptr
// that keeps the line alive while the source exists. Unref deletes it when the source goes.
// Readable takes a raw LineWatch, whose Release destroys the source first.
struct LineAccess {
  static gboolean Writable(gint, GIOCondition, gpointer data) {
    return (*static_cast<std::shared_ptr<MessageLine>*>(data))->OnWritable() ? G_SOURCE_CONTINUE
                                                                              : G_SOURCE_REMOVE;
  }
  static void Unref(gpointer data) { delete static_cast<std::shared_ptr<MessageLine>*>(data); }
  static gboolean Readable(gint, GIOCondition, gpointer self) {
    return static_cast<LineWatch*>(self)->Read() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
  }
};

namespace {

// Non-blocking so that send and read never stall a thread. FD_CLOEXEC keeps the descriptor from
// passing to exec'd programs.
void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0)
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// memcpy avoids unaligned access; values stay in host order.
void PutU32(char* at, uint32_t v) { std::memcpy(at, &v, sizeof v); }

uint32_t GetU32(const char* at) {
  uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

}  // namespace

// For example, name "ab" with a 10-byte body gives the lengths 16 (4+2+10) and 2, then "ab". The
// whole frame is 4+16 = 20 bytes.
std::string LineFrameHead(const std::string& name, size_t body_size) {
  std::string head(kLineHeaderSize, '\0');
  PutU32(head.data(), static_cast<uint32_t>(4 + name.size() + body_size));
  PutU32(head.data() + 4, static_cast<uint32_t>(name.size()));
  return head + name;
}

// Browser end -------------------------------------------------------------------

MessageLine::MessageLine(int fd, GMainContext* context) : fd_(fd), context_(context) {
  SetNonBlocking(fd_);
  if (context_)
    g_main_context_ref(context_);
}

MessageLine::~MessageLine() {
  Close();
  if (context_)
    g_main_context_unref(context_);
}

bool MessageLine::Send(const std::string& name, GVariant* params) {
  const char* body = static_cast<const char*>(g_variant_get_data(params));
  size_t body_size = g_variant_get_size(params);
  // Frames over kMaxLineFrame are refused here, because the reader fails on them.
  if (4 + name.size() + body_size > kMaxLineFrame)
    return false;
  std::string head = LineFrameHead(name, body_size);
  std::lock_guard lock(mutex_);
  if (fd_ < 0)
    return false;
  size_t written = 0;
  // A direct write happens only with an empty queue, so a new frame never overtakes queued bytes.
  if (pending_offset_ == pending_.size()) {
    // Nothing waits: straight to the socket, without a copy.
    iovec parts[2] = {{head.data(), head.size()}, {const_cast<char*>(body), body_size}};
    msghdr msg{};
    msg.msg_iov = parts;
    msg.msg_iovlen = body_size ? 2 : 1;
    ssize_t n;
    do {
      n = sendmsg(fd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // EAGAIN means the socket is full; the whole frame is then queued below.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      CloseLocked();  // The page's end is gone: so is its process or page.
      return false;
    }
    written = n > 0 ? static_cast<size_t>(n) : 0;
    if (written == head.size() + body_size)
      return true;
  }
  // The rest waits behind what waits already, for the socket to take it.
  if (written < head.size()) {
    pending_.insert(pending_.end(), head.begin() + static_cast<long>(written), head.end());
    written = 0;
  } else {
    written -= head.size();
  }
  pending_.insert(pending_.end(), body + written, body + body_size);
  // Only one watch runs at a time. Its shared_ptr keeps the line alive until the source is
  // destroyed.
  if (!watch_) {
    watch_ = g_unix_fd_source_new(fd_, static_cast<GIOCondition>(G_IO_OUT | G_IO_ERR | G_IO_HUP));
    g_source_set_priority(watch_, G_PRIORITY_DEFAULT);
    g_source_set_callback(watch_, G_SOURCE_FUNC(LineAccess::Writable),
                          new std::shared_ptr<MessageLine>(shared_from_this()), LineAccess::Unref);
    g_source_attach(watch_, context_);
  }
  return true;
}

bool MessageLine::OnWritable() {
  std::lock_guard lock(mutex_);
  // When Flush fails, CloseLocked has already destroyed the watch and cleared watch_.
  if (fd_ < 0 || !Flush())
    return false;
  if (pending_offset_ < pending_.size())
    return true;
  // Returning false removes the source from the context; this drops the line's own reference.
  g_source_unref(watch_);
  watch_ = nullptr;
  return false;
}

bool MessageLine::Flush() {
  // The loop drains until the socket is full. A result of 0 or an error other than EINTR or EAGAIN
  // closes the line.
  while (pending_offset_ < pending_.size()) {
    ssize_t n = send(fd_, pending_.data() + pending_offset_, pending_.size() - pending_offset_,
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    if (n <= 0) {
      CloseLocked();
      return false;
    }
    pending_offset_ += static_cast<size_t>(n);
  }
  if (pending_offset_ == pending_.size()) {
    pending_.clear();
    pending_.shrink_to_fit();  // A 10 MB answer's buffer is not kept.
    pending_offset_ = 0;
  } else if (pending_offset_ > (size_t{1} << 20) && pending_offset_ > pending_.size() / 2) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(pending_offset_));
    pending_offset_ = 0;
  }
  return true;
}

void MessageLine::Close() {
  std::lock_guard lock(mutex_);
  CloseLocked();
}

void MessageLine::CloseLocked() {
  if (fd_ >= 0)
    close(fd_);
  fd_ = -1;
  // Bytes not yet written are discarded with the descriptor.
  pending_.clear();
  pending_offset_ = 0;
  if (watch_) {
    // Its reference to this line goes with it, on the context's thread.
    g_source_destroy(watch_);
    g_source_unref(watch_);
    watch_ = nullptr;
  }
}

bool MessageLine::closed() {
  std::lock_guard lock(mutex_);
  return fd_ < 0;
}

size_t MessageLine::pending() {
  std::lock_guard lock(mutex_);
  return pending_.size() - pending_offset_;
}

// Route ---------------------------------------------------------------------------

PageRoute::PageRoute(Post post, Engine engine)
    : post_(std::move(post)), engine_(std::move(engine)) {}

// On the runtime thread, a message goes to the engine at once, or is dropped if its document is
// stale.
void PageRoute::Send(bool on_runtime, uint64_t document, std::string name,
                     std::shared_ptr<GVariant> params) {
  if (on_runtime) {
    if (document == document_.load())
      engine_(name, params.get());
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (document != document_.load())
      return;
    // The line is used only while no posted message is still waiting; otherwise this one queues
    // behind them.
    if (line_ && posted_ == 0) {
      if (line_->Send(name, params.get()))
        return;
      // After a failed Send the route stops using this line, and the message takes the posted way.
      line_.reset();  // Its page end is gone.
    }
    // posted_ is counted before posting and undone if the post fails. SendPosted decrements it.
    ++posted_;
  }
  // The captured route and params keep both alive until the task runs.
  if (!post_([route = shared_from_this(), document, name = std::move(name), params] {
        route->SendPosted(document, name, params.get());
      })) {
    std::lock_guard lock(mutex_);
    --posted_;
  }
}

void PageRoute::SendPosted(uint64_t document, const std::string& name, GVariant* params) {
  {
    std::lock_guard lock(mutex_);
    // posted_ is decremented first, so that once it reaches 0 later off-thread sends may use the
    // line directly.
    --posted_;
    if (document != document_.load())
      return;
    // The line came while this waited: later messages take it, so this one
    // must too, or they could overtake it.
    if (line_) {
      if (line_->Send(name, params))
        return;
      line_.reset();
    }
  }
  // The engine is called outside the lock.
  engine_(name, params);
}

void PageRoute::SetLine(std::shared_ptr<MessageLine> line) {
  std::lock_guard lock(mutex_);
  if (line_)
    line_->Close();
  line_ = std::move(line);
}

void PageRoute::NewDocument() {
  std::lock_guard lock(mutex_);
  // The increment is made under mutex_, so Send's check under the same lock sees either the old
  // document or the new one with the line gone.
  ++document_;
  if (line_)
    line_->Close();
  line_.reset();
}

bool PageRoute::line_open() {
  std::lock_guard lock(mutex_);
  return line_ && !line_->closed();
}

// Page end ------------------------------------------------------------------------

bool LineReader::Fail(const char* why) {
  // failed_ is never reset, so every later Feed returns false.
  failed_ = true;
  error_ = why;
  buffer_.clear();
  offset_ = 0;
  return false;
}

// For example, 3 bytes held needs 5 more. A header announcing rest=16 with 12 bytes held needs
// 20−12 = 8 more. A complete frame gives 1.
size_t LineReader::wanted() const {
  size_t have = buffer_.size() - offset_;
  if (have < kLineHeaderSize)
    return kLineHeaderSize - have;
  size_t frame = 4 + size_t{GetU32(buffer_.data() + offset_)};
  return frame > have ? frame - have : 1;
}

bool LineReader::Feed(const char* data, size_t size, std::vector<Message>* out) {
  if (failed_)
    return false;
  buffer_.insert(buffer_.end(), data, data + size);
  while (buffer_.size() - offset_ >= kLineHeaderSize) {
    const char* at = buffer_.data() + offset_;
    size_t rest = GetU32(at);
    size_t name_size = GetU32(at + 4);
    // rest must at least cover the 4-byte name length.
    if (rest < 4 || rest > kMaxLineFrame)
      return Fail("frame length out of bounds");
    if (name_size > rest - 4)
      return Fail("name longer than its frame");
    // Nothing is consumed until the whole frame (4 + rest bytes) is present.
    if (buffer_.size() - offset_ < 4 + rest)
      break;  // The rest is still on its way.
    Message m;
    m.message = CefProcessMessage::Create(FromUtf8(std::string(at + kLineHeaderSize, name_size)));
    size_t body_size = rest - 4 - name_size;
    // Untrusted: the variant copies the bytes if they are not aligned, and
    // only a normal form is taken.
    GVariant* params =
        g_variant_ref_sink(g_variant_new_from_data(G_VARIANT_TYPE("(xav)"),
                                                   at + kLineHeaderSize + name_size, body_size,
                                                   FALSE, nullptr, nullptr));
    // The normal-form check comes before any decoding of untrusted bytes.
    bool normal = g_variant_is_normal_form(params);
    bool decoded =
        normal && DecodeArguments(params, &m.frame_id, m.message->GetArgumentList().get());
    g_variant_unref(params);
    if (!normal)
      return Fail("parameters not in normal form");
    if (!decoded)
      return Fail("parameters of another shape");
    // offset_ advances only after a frame decodes, past exactly 4 + rest bytes.
    offset_ += 4 + rest;
    out->push_back(std::move(m));
  }
  // Consumed bytes are dropped once per Feed, keeping any partial frame at the front.
  if (offset_ == buffer_.size()) {
    buffer_.clear();
    offset_ = 0;
  } else if (offset_ > 0) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(offset_));
    offset_ = 0;
  }
  return true;
}

LineWatch::LineWatch(int fd, GMainContext* context, OnMessage on_message, OnClosed on_closed)
    : fd_(fd), on_message_(std::move(on_message)), on_closed_(std::move(on_closed)) {
  SetNonBlocking(fd_);
  watch_ = g_unix_fd_source_new(fd_, static_cast<GIOCondition>(G_IO_IN | G_IO_ERR | G_IO_HUP));
  // The priority the engine dispatches its own messages, timers and drawing
  // at in a page process: a flood of answers takes turns with them, as it did
  // when it came the engine's way, instead of holding them all back.
  g_source_set_priority(watch_, G_PRIORITY_HIGH_IDLE);
  // No destroy notify is set: the source holds a raw this, valid because Release destroys the
  // source before the object goes.
  g_source_set_callback(watch_, G_SOURCE_FUNC(LineAccess::Readable), this, nullptr);
  g_source_attach(watch_, context);
}

LineWatch::~LineWatch() {
  *alive_ = false;
  Release();
}

void LineWatch::Release() {
  if (watch_) {
    g_source_destroy(watch_);
    g_source_unref(watch_);
    watch_ = nullptr;
  }
  if (fd_ >= 0)
    close(fd_);
  fd_ = -1;
}

void LineWatch::Close(const std::string& reason) {
  // fd_ < 0 makes Close idempotent, so on_closed runs once.
  if (fd_ < 0)
    return;
  Release();
  if (on_closed_)
    on_closed_(reason);
}

bool LineWatch::Read() {
  // One turn reads at most this much, so a long answer does not keep the
  // page's other work waiting; the watch comes round again for the rest.
  constexpr size_t kTurn = size_t{256} << 10;
  // A 64 KiB scratch buffer shared by every watch on the thread.
  static thread_local std::vector<char> chunk(size_t{64} << 10);
  // This copy keeps the flag readable even if a callback destroys this watch.
  std::shared_ptr<bool> alive = alive_;
  std::vector<LineReader::Message> messages;
  size_t total = 0;
  while (total < kTurn) {
    ssize_t n = read(fd_, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      return true;
    if (n <= 0) {
      Close(n == 0 ? "closed by the browser process" : std::string("read: ") + g_strerror(errno));
      return false;
    }
    total += static_cast<size_t>(n);
    messages.clear();
    bool ok = reader_.Feed(chunk.data(), static_cast<size_t>(n), &messages);
    // Messages completed before a broken frame are still delivered before the line closes.
    for (auto& m : messages) {
      on_message_(m);
      // A callback may have destroyed or closed the watch; no member is touched after that.
      if (!*alive || fd_ < 0)
        return false;
    }
    if (!ok) {
      Close("bad frame: " + reader_.error());
      return false;
    }
  }
  // The turn's budget is spent; the descriptor is still readable, so the source fires again.
  return true;
}

}  // namespace cef_runtime
