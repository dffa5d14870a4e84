// A direct line from the browser process to one page of a page process: a
// stream socket whose page end was handed over in the reply to the page's
// own request through the engine. Messages sent off the runtime's thread
// (answers from the application's UI thread) are written straight to it,
// instead of waiting for the runtime's thread and the engine's own hops.
//
// Each message is one frame: the length of the rest (32 bits, host order:
// both ends are on one machine), the length of the name (32 bits), the name,
// and the process message's parameters ("(xav)", see message_codec.h) in
// their serialised form.
#ifndef BROWSER_RUNTIME_MESSAGE_LINE_H_
#define BROWSER_RUNTIME_MESSAGE_LINE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/runtime/cef_values.h"

typedef struct _GVariant GVariant;
typedef struct _GSource GSource;
typedef struct _GMainContext GMainContext;

namespace cef_runtime {

// No message of the layer comes near this; a frame announcing more is taken
// for garbage, not waited for.
inline constexpr size_t kMaxLineFrame = size_t{256} << 20;
inline constexpr size_t kLineHeaderSize = 8;
// The page's request for its line, answered by the runtime layer itself:
// the client never sees it.
inline constexpr char kLineRequestMessage[] = "dskm-runtime-line";

// The frame's header and name for a message `name` with parameters of
// `body_size` bytes.
std::string LineFrameHead(const std::string& name, size_t body_size);

// The browser's end. Send may be called from any thread; what the socket
// does not take at once waits, in order, and is written by a watch on
// `context`'s loop (the runtime thread's), so a sender never blocks.
class MessageLine : public std::enable_shared_from_this<MessageLine> {
 public:
  // Takes `fd` (a connected stream socket; made non-blocking here).
  MessageLine(int fd, GMainContext* context);
  ~MessageLine();
  MessageLine(const MessageLine&) = delete;
  MessageLine& operator=(const MessageLine&) = delete;

  // Queues the frame for `name` with `params` (a non-floating "(xav)").
  // False when the line is closed, or closes because the page's end is
  // gone, or the message is too large for a frame: then nothing of it was
  // sent.
  bool Send(const std::string& name, GVariant* params);
  void Close();
  bool closed();
  // Bytes taken but not yet written to the socket.
  size_t pending();

 private:
  friend struct LineAccess;
  // The watch's turn, on the context's thread: false once it has no more to do.
  bool OnWritable();
  // With mutex_ held. False on a write error (the line is then closed).
  bool Flush();
  void CloseLocked();

  std::mutex mutex_;
  int fd_;
  GMainContext* context_;
  std::vector<char> pending_;
  size_t pending_offset_ = 0;
  GSource* watch_ = nullptr;  // Holds a reference to the line while set.
};

// Which way one browser's messages take to its page, and in what order.
// Messages sent off the runtime thread take the line once it exists; until
// then, and while any such message posted to the runtime thread has not gone
// out, they are posted (behind each other), so none overtakes one sent before
// it from the same thread. The runtime thread's own sends take the engine's
// way at once, as they did before there was a line. Every message is for one
// document of the page: one sent for a document that is gone is dropped, as
// the next document's callbacks may have the same numbers.
class PageRoute : public std::enable_shared_from_this<PageRoute> {
 public:
  // Runs a task on the runtime thread, in order; false when it cannot.
  using Post = std::function<bool(std::function<void()>)>;
  // Hands a message to the engine; runtime thread.
  using Engine = std::function<void(const std::string& name, GVariant* params)>;
  PageRoute(Post post, Engine engine);

  // Any thread: the document shown now.
  uint64_t document() const { return document_.load(); }
  // Any thread; `on_runtime` tells whether it is the runtime's. `params` is a
  // non-floating "(xav)".
  void Send(bool on_runtime, uint64_t document, std::string name,
            std::shared_ptr<GVariant> params);
  // Runtime thread: the page's line arrived (it replaces any other).
  void SetLine(std::shared_ptr<MessageLine> line);
  // Runtime thread: a new document, or none (the page process ended): what
  // was sent for the old one is void, and the line goes with it.
  void NewDocument();
  bool line_open();

 private:
  void SendPosted(uint64_t document, const std::string& name, GVariant* params);

  Post post_;
  Engine engine_;
  std::mutex mutex_;
  std::shared_ptr<MessageLine> line_;
  int posted_ = 0;  // Messages posted and not yet gone out.
  std::atomic<uint64_t> document_{0};  // Written with mutex_ held.
};

// The page's end: parses frames from the bytes read. A frame that breaks the
// format (a length out of bounds, parameters not of the layer's shape or not
// in normal form) puts the reader in the failed state for good: nothing after
// it can be trusted.
class LineReader {
 public:
  struct Message {
    CefRefPtr<CefProcessMessage> message;
    int64_t frame_id = 0;
  };

  // Takes `size` more bytes; appends the messages completed to `out`. False
  // once the stream is broken.
  bool Feed(const char* data, size_t size, std::vector<Message>* out);
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  // How many more bytes the frame being read still needs (at least 1).
  size_t wanted() const;

 private:
  bool Fail(const char* why);
  std::vector<char> buffer_;
  size_t offset_ = 0;
  bool failed_ = false;
  std::string error_;
};

// A line's page end watched on `context`'s loop: each message read is given
// to `on_message`, in order. On a broken frame, the peer's end closing or a
// read error the line closes itself, and `on_closed` runs once with the
// reason. The callbacks may destroy the watch.
class LineWatch {
 public:
  using OnMessage = std::function<void(LineReader::Message&)>;
  using OnClosed = std::function<void(const std::string& reason)>;
  // Takes `fd`.
  LineWatch(int fd, GMainContext* context, OnMessage on_message, OnClosed on_closed);
  ~LineWatch();
  LineWatch(const LineWatch&) = delete;
  LineWatch& operator=(const LineWatch&) = delete;
  bool closed() const { return fd_ < 0; }

 private:
  friend struct LineAccess;
  // False once the line is closed or the watch destroyed.
  bool Read();
  void Close(const std::string& reason);
  // Stops the watch and closes the descriptor.
  void Release();

  int fd_;
  GSource* watch_ = nullptr;
  LineReader reader_;
  OnMessage on_message_;
  OnClosed on_closed_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cef_runtime

#endif  // BROWSER_RUNTIME_MESSAGE_LINE_H_
