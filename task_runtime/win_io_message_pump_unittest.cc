/*
 * Drives a real IOMessageLoop with pipes to check the I/O pump end to end. A readable descriptor
 * reaches its handler between observer notifications, and kicks from posted tasks run those tasks
 * without notifying observers. Bad registrations are refused, and orphaned heap contexts are
 * deleted rather than called.
 */
#include "task_runtime/win_io_message_pump.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "task_runtime/io_message_loop.h"
#include "task_runtime/message_loop_proxy.h"

namespace nbase {
namespace {

// Owns both pipe ends; CloseRead sets the read end to -1 so the destructor does not close it
// twice.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(0, pipe(fds_)); }
  ~Pipe() {
    CloseRead();
    close(fds_[1]);
  }
  int read_fd() const { return fds_[0]; }
  void Write(const std::string& s) {
    ASSERT_EQ(static_cast<ssize_t>(s.size()), write(fds_[1], s.data(), s.size()));
  }
  void CloseRead() {
    if (fds_[0] >= 0)
      close(fds_[0]);
    fds_[0] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

// Reads at most 64 bytes per completion and quits the loop once `expected` bytes have arrived;
// bytes still unread make the level-triggered descriptor ready again.
class Reader : public IOCompletionHandler {
 public:
  void OnCompletion(IOCompletionContext* context, uint32_t bytes,
                    uint32_t error) override {
    EXPECT_EQ(&context_, context);
    EXPECT_TRUE(bytes & EPOLLIN);
    EXPECT_EQ(0u, error);
    char buf[64];
    // Consuming the ready bytes is what stops the pump reporting the same data again.
    ssize_t n = read(context->fd, buf, sizeof(buf));
    if (n > 0)
      data.append(buf, n);
    if (data.size() >= expected)
      IOMessageLoop::ForCurrentThread()->QuitOnceIdle();
  }

  // Rewrites and returns the one embedded context, so every call yields the same pointer; that is
  // why a second watch or stop of it fails.
  IOCompletionContext* context(int fd) {
    context_.fd = fd;
    context_.events = EPOLLIN;
    context_.handler = this;
    return &context_;
  }

  std::string data;
  size_t expected = 0;

 private:
  IOCompletionContext context_;
};

struct CountingObserver : WinIOMessagePump::IOObserver {
  void WillHandleCompletion() override { ++will; }
  void DidHandleCompletion() override { ++did; }
  int will = 0;
  int did = 0;
};

TEST(WinIOMessagePumpTest, WatchedDescriptorReachesItsHandler) {
  IOMessageLoop loop;
  Pipe pipe;
  Reader reader;
  // "abc" plus "def" is 6 bytes, which may arrive in one completion or two.
  reader.expected = 6;
  CountingObserver observer;
  loop.io_pump()->AddIOObserver(&observer);
  ASSERT_TRUE(loop.io_pump()->WatchFileDescriptor(reader.context(pipe.read_fd())));
  std::thread writer([&] {
    pipe.Write("abc");
    pipe.Write("def");
  });
  loop.Run();
  writer.join();
  EXPECT_EQ("abcdef", reader.data);
  EXPECT_GE(observer.did, 1);
  // Each handled completion is bracketed by exactly one Will and one Did.
  EXPECT_EQ(observer.will, observer.did);
  // The descriptor is still watched after Run, so stopping it succeeds.
  EXPECT_TRUE(loop.io_pump()->StopWatching(reader.context(pipe.read_fd())));
}

TEST(WinIOMessagePumpTest, WakeUpsRunTasksButNoHandler) {
  IOMessageLoop loop;
  CountingObserver observer;
  loop.io_pump()->AddIOObserver(&observer);
  auto proxy = loop.GetProxy();
  int ran = 0;
  std::thread poster([&] {
    for (int i = 0; i < 500; ++i)
      proxy->PostTask([&ran] { ++ran; });
    proxy->PostTask([&loop] { loop.QuitOnceIdle(); });
  });
  loop.Run();
  poster.join();
  EXPECT_EQ(500, ran);
  // Kicks arrive through the wake eventfd, which WaitForCompletion handles without notifying
  // observers.
  EXPECT_EQ(0, observer.will);
}

TEST(WinIOMessagePumpTest, RefusesBadRegistrations) {
  IOMessageLoop loop;
  WinIOMessagePump* pump = loop.io_pump();
  ASSERT_TRUE(pump->is_valid());
  Pipe pipe;
  Reader reader;
  // `no_handler` fails the handler check; `bad_fd` passes the checks but epoll_ctl refuses
  // descriptor -1.
  IOCompletionContext no_handler{pipe.read_fd(), EPOLLIN, nullptr};
  IOCompletionContext bad_fd{-1, EPOLLIN, &reader};
  EXPECT_FALSE(pump->WatchFileDescriptor(nullptr));
  EXPECT_FALSE(pump->WatchFileDescriptor(&no_handler));
  EXPECT_FALSE(pump->WatchFileDescriptor(&bad_fd));
  ASSERT_TRUE(pump->WatchFileDescriptor(reader.context(pipe.read_fd())));
  EXPECT_FALSE(pump->WatchFileDescriptor(reader.context(pipe.read_fd())));
  EXPECT_TRUE(pump->StopWatching(reader.context(pipe.read_fd())));
  EXPECT_FALSE(pump->StopWatching(reader.context(pipe.read_fd())));
}

TEST(WinIOMessagePumpTest, OrphanedContextsAreFreedNotCalled) {
  // Declared outside the loop's block so both descriptors stay open while the pump watches them.
  Pipe ready, idle;
  {
    IOMessageLoop loop;
    CountingObserver observer;
    loop.io_pump()->AddIOObserver(&observer);
    Reader gone;
    // Heap contexts whose handler went away: the pump owns them now.
    auto* fired = new IOCompletionContext{ready.read_fd(), EPOLLIN, &gone};
    auto* never = new IOCompletionContext{idle.read_fd(), EPOLLIN, &gone};
    ASSERT_TRUE(loop.io_pump()->WatchFileDescriptor(fired));
    ASSERT_TRUE(loop.io_pump()->WatchFileDescriptor(never));
    // Orphaned after being watched: from here the pump is responsible for deleting both contexts.
    fired->handler = nullptr;
    never->handler = nullptr;
    ready.Write("x");
    // Two turns of the delayed queue give the pump time to see the fd.
    loop.PostDelayedTask([&] { loop.QuitOnceIdle(); }, DelayFromMilliseconds(20));
    loop.Run();
    // The orphan's completion was handled by StopWatching and delete, never by a handler, so
    // observers saw nothing.
    EXPECT_EQ(0, observer.will);
    loop.io_pump()->RemoveIOObserver(&observer);
    // `fired` was deleted on its completion, `never` goes with the pump;
    // the leak checker fails the test otherwise.
  }
}

}  // namespace
}  // namespace nbase
