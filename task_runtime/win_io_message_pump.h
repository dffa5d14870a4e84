// The pump of I/O threads: sleeps in epoll, woken by an eventfd kick or by a
// watched descriptor becoming ready.
//
// Binding a descriptor: fill an IOCompletionContext (fd, epoll events,
// handler) and WatchFileDescriptor it. While the descriptor is ready the pump
// calls handler->OnCompletion(context, ready events, error) on the loop's
// thread (level-triggered: the handler must consume what made it ready).
// `error` is the socket error for EPOLLERR, else 0.
//
// Orphaning: a handler that goes away while its context is still watched
// sets context->handler to null and leaves the context to the pump, which
// deletes it (it must come from new) at its next completion or when the pump
// is destroyed.
//
// All calls but WakeForWork are for the loop's thread.

#ifndef TASK_RUNTIME_WIN_IO_MESSAGE_PUMP_H_
#define TASK_RUNTIME_WIN_IO_MESSAGE_PUMP_H_

#include <cstdint>
#include <deque>
#include <unordered_set>

#include "task_runtime/observer_list.h"
#include "task_runtime/win_message_pump.h"

namespace nbase {

class IOCompletionHandler;

struct IOCompletionContext {
  int fd = -1;
  uint32_t events = 0;  // EPOLLIN, EPOLLOUT, ...
  IOCompletionHandler* handler = nullptr;  // null: orphaned
};

class IOCompletionHandler {
 public:
  virtual ~IOCompletionHandler() = default;
  virtual void OnCompletion(IOCompletionContext* context,
                            uint32_t bytes_transferred, uint32_t error) = 0;
};

class WinIOMessagePump : public WinMessagePump {
 public:
  class IOObserver {
   public:
    virtual ~IOObserver() = default;
    virtual void WillHandleCompletion() = 0;
    virtual void DidHandleCompletion() = 0;
  };

  WinIOMessagePump();
  ~WinIOMessagePump() override;

  // False when the pump could not create its epoll or eventfd descriptors;
  // such a pump never sleeps but still runs tasks.
  bool is_valid() const { return epoll_fd_ >= 0 && wake_fd_ >= 0; }

  // MessagePump:
  void WakeForWork() override;
  void WakeAtTime(TimeTicks time) override;

  // False for a context without handler, a bad descriptor or one already
  // watched.
  bool WatchFileDescriptor(IOCompletionContext* context);
  // Stops and forgets pending completions of `context`. The caller keeps it.
  bool StopWatching(IOCompletionContext* context);

  void AddIOObserver(IOObserver* observer) { observers_.AddObserver(observer); }
  void RemoveIOObserver(IOObserver* observer) {
    observers_.RemoveObserver(observer);
  }

 protected:
  // WinMessagePump:
  void PumpLoop() override;

 private:
  struct CompletedIOItem {
    void* key = nullptr;      // the pump for a wake-up, else the handler
    void* context = nullptr;  // the pump for a wake-up, else the context
    uint32_t bytes = 0;
    uint32_t error = 0;
  };

  // Handles one completion, waiting up to `timeout_ms` for it. True when
  // one was handled.
  bool WaitForCompletion(uint32_t timeout_ms);
  bool GetCompletion(uint32_t timeout_ms, CompletedIOItem* item);

  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  std::deque<CompletedIOItem> queued_items_;
  std::unordered_set<IOCompletionContext*> watched_;
  ObserverList<IOObserver> observers_;
};

}  // namespace nbase

#endif  // TASK_RUNTIME_WIN_IO_MESSAGE_PUMP_H_
