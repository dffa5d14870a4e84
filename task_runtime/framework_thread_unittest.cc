#include "task_runtime/framework_thread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "task_runtime/message_loop_proxy.h"
#include "task_runtime/thread_registry.h"

namespace nbase {
namespace {

// Enrols under `id` while it runs, the way the UI thread does.
class EnrolledThread : public FrameworkThread {
 public:
  explicit EnrolledThread(int id, bool withdraw = true)
      : FrameworkThread("test"), id_(id), withdraw_(withdraw) {}
  ~EnrolledThread() override { StopAndJoin(); }

  bool enrolled = false;
  bool proxy_gone_in_cleanup = false;

 protected:
  void OnThreadInit() override { enrolled = ThreadRegistry::EnrollThread(id_); }
  void OnThreadCleanup() override {
    if (withdraw_)
      ThreadRegistry::WithdrawThread();
    proxy_gone_in_cleanup = ThreadRegistry::GetLoopProxy(id_) == nullptr;
  }

 private:
  int id_;
  bool withdraw_;
};

// Blocks the calling thread until the task has run on the target.
template <typename F>
void RunOn(int id, F f) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  ASSERT_TRUE(ThreadRegistry::PostTask(id, [&] {
    f();
    std::lock_guard<std::mutex> l(m);
    done = true;
    cv.notify_one();
  }));
  std::unique_lock<std::mutex> l(m);
  cv.wait(l, [&] { return done; });
}

TEST(ThreadRegistryTest, PostsByIdOnlyWhileEnrolled) {
  bool ran_early = false;
  EXPECT_FALSE(ThreadRegistry::PostTask(10, [&] { ran_early = true; }));
  EXPECT_EQ(nullptr, ThreadRegistry::GetLoopProxy(10));

  EnrolledThread thread(10);
  ASSERT_TRUE(thread.Start(kDefaultLoop));
  ASSERT_TRUE(thread.enrolled);
  std::vector<int> order;
  for (int i = 0; i < 50; ++i)
    EXPECT_TRUE(ThreadRegistry::PostTask(10, [&order, i] { order.push_back(i); }));
  int id_there = -2;
  RunOn(10, [&] { id_there = ThreadRegistry::CurrentManagedId(); });
  EXPECT_EQ(10, id_there);
  ASSERT_EQ(50u, order.size());
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(i, order[i]);
  EXPECT_EQ(-1, ThreadRegistry::CurrentManagedId());

  thread.StopAndJoin();
  EXPECT_TRUE(thread.proxy_gone_in_cleanup);
  EXPECT_EQ(nullptr, ThreadRegistry::GetLoopProxy(10));
  EXPECT_FALSE(ThreadRegistry::PostTask(10, [&] { ran_early = true; }));
  EXPECT_FALSE(ran_early);
}

TEST(ThreadRegistryTest, EnrolmentCountsAndOwnership) {
  EnrolledThread first(20);
  ASSERT_TRUE(first.Start(kDefaultLoop));
  EnrolledThread second(20);
  ASSERT_TRUE(second.Start(kDefaultLoop));
  EXPECT_TRUE(first.enrolled);
  EXPECT_FALSE(second.enrolled);  // held by `first`, left intact

  RunOn(20, [] {
    EXPECT_TRUE(ThreadRegistry::EnrollThread(20));  // count 2
    EXPECT_TRUE(ThreadRegistry::WithdrawThread());  // count 1: still there
    EXPECT_NE(nullptr, ThreadRegistry::GetLoopProxy(20));
    EXPECT_TRUE(ThreadRegistry::WithdrawThread());  // gone
    EXPECT_EQ(nullptr, ThreadRegistry::GetLoopProxy(20));
    EXPECT_FALSE(ThreadRegistry::WithdrawThread());  // nothing left
    EXPECT_EQ(-1, ThreadRegistry::CurrentManagedId());
    EXPECT_TRUE(ThreadRegistry::EnrollThread(20));  // again, for cleanup
  });

  // A thread that runs no framework thread has no record.
  EXPECT_FALSE(ThreadRegistry::EnrollThread(21));
  EXPECT_FALSE(ThreadRegistry::WithdrawThread());
}

TEST(ThreadRegistryTest, ThreadEndingEnrolledIsNotFoundAfterwards) {
  {
    EnrolledThread forgetful(30, /*withdraw=*/false);
    ASSERT_TRUE(forgetful.Start(kDefaultLoop));
    ASSERT_NE(nullptr, ThreadRegistry::GetLoopProxy(30));
  }
  EXPECT_EQ(nullptr, ThreadRegistry::GetLoopProxy(30));
  EXPECT_FALSE(ThreadRegistry::PostTask(30, [] {}));
}

TEST(ThreadRegistryTest, PostFailsWhenTheLoopDetachedAfterLookup) {
  std::shared_ptr<MessageLoopProxy> stale;
  {
    EnrolledThread thread(40);
    ASSERT_TRUE(thread.Start(kDefaultLoop));
    stale = ThreadRegistry::GetLoopProxy(40);
  }
  EXPECT_FALSE(stale->PostTask([] {}));
}

class CountingThread : public FrameworkThread {
 public:
  CountingThread() : FrameworkThread("counting") {}
  ~CountingThread() override { StopAndJoin(); }

  struct Counter : MessageLoop::TaskObserver {
    void WillRunTask() override { ++tasks; }
    void DidRunTask() override {}
    int tasks = 0;
  };
  Counter counter;

 protected:
  void OnThreadInit() override { message_loop()->AddTaskObserver(&counter); }
  void OnThreadCleanup() override {
    message_loop()->RemoveTaskObserver(&counter);
  }
};

TEST(FrameworkThreadTest, StopTwicePostsOneQuitAndQueuedTasksStillRun) {
  CountingThread thread;
  std::atomic<int> ran{0};
  std::mutex gate;
  gate.lock();
  ASSERT_TRUE(thread.Start(kDefaultLoop));
  auto proxy = thread.message_loop_proxy();
  ASSERT_TRUE(proxy);
  // Hold the loop in a task so the rest queue up behind it.
  proxy->PostTask([&] { std::lock_guard<std::mutex> l(gate); });
  for (int i = 0; i < 10; ++i)
    proxy->PostTask([&] { ++ran; });
  thread.Stop();
  thread.Stop();
  gate.unlock();
  thread.StopAndJoin();
  EXPECT_EQ(10, ran.load());
  EXPECT_EQ(1 + 10 + 1, thread.counter.tasks);
  EXPECT_EQ(nullptr, thread.message_loop_proxy());
}

TEST(FrameworkThreadTest, RunOnCurrentThreadWithEveryLoopType) {
  struct Probe : FrameworkThread {
    Probe() : FrameworkThread("probe") {}
    void OnThreadInit() override {
      type = message_loop()->type();
      tid = thread_id();
      // Stop from inside: quits once the queue is idle.
      message_loop()->PostTask([this] { Stop(); });
    }
    MessageLoop::Type type = MessageLoop::Type::kDefault;
    pid_t tid = 0;
  };
  const struct {
    LoopType requested;
    MessageLoop::Type expected;
  } cases[] = {
      {kDefaultLoop, MessageLoop::Type::kDefault},
      {kUiLoop, MessageLoop::Type::kUI},
      {kIoLoop, MessageLoop::Type::kIO},
      {static_cast<LoopType>(42), MessageLoop::Type::kDefault},
  };
  for (const auto& c : cases) {
    Probe probe;
    probe.RunOnCurrentThread(c.requested);
    EXPECT_EQ(c.expected, probe.type) << c.requested;
    EXPECT_NE(0, probe.tid);
    EXPECT_EQ(0, probe.thread_id());
    EXPECT_EQ(nullptr, MessageLoop::ForCurrentThread());
  }
}

TEST(FrameworkThreadTest, CustomLoopFactoryAndMissingFactory) {
  struct Factory : MessageLoopFactory {
    std::unique_ptr<MessageLoop> CreateMessageLoop() override {
      ++made;
      return std::make_unique<MessageLoop>();
    }
    int made = 0;
  };
  auto factory = std::make_shared<Factory>();
  {
    FrameworkThread thread("custom");
    thread.SetLoopFactory(factory);
    ASSERT_TRUE(thread.Start(kCustomLoop));
    EXPECT_EQ(1, factory->made);
  }
  EXPECT_EQ(1, factory.use_count());  // released after the run

  FrameworkThread bare("bare");
  EXPECT_FALSE(bare.Start(kCustomLoop));  // no factory: no loop, clear failure
}

TEST(FrameworkThreadTest, PostsRacingTheLoopsDestructionReachALiveLoopOrFail) {
  // Several rounds: the race window is short, and ThreadSanitizer needs
  // both sides of it in one round to see it.
  for (int round = 0; round < 10; ++round) {
    for (LoopType type : {kDefaultLoop, kUiLoop, kIoLoop}) {
      FrameworkThread thread("racing");
      ASSERT_TRUE(thread.Start(type));
      auto proxy = thread.message_loop_proxy();
      ASSERT_TRUE(proxy);
      std::atomic<int> ran{0};
      std::thread poster([proxy, &ran] {
        // Paced, so that the loop finds an idle moment to quit in: a loop
        // quits when idle, and a poster that only yields can keep a slowed
        // (sanitized) loop busy for good.
        while (proxy->PostTask([&ran] { ++ran; }))
          std::this_thread::sleep_for(std::chrono::microseconds(20));
      });
      // Let some posts land, then tear the loop down under the poster.
      while (ran.load() < 100)
        std::this_thread::yield();
      thread.StopAndJoin();
      poster.join();  // Ends on the first refused post.
      EXPECT_FALSE(proxy->PostTask([] {})) << type;
    }
  }
}

// A loop that keeps a queue of its own, as a derived loop may. Its members go
// before the base part's; the member declared first is destroyed last and
// holds the destruction there until the poster has tried once more.
class OwnQueueLoop : public MessageLoop {
 public:
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool closing = false;
    bool tried = false;
  };

  explicit OwnQueueLoop(Gate* gate) : hold_(gate) { seen_.reserve(1 << 16); }

 protected:
  void EnqueueIncoming(QueuedTask&& task) override {
    {
      std::lock_guard<std::mutex> lock(lock_);
      seen_.push_back(task.due_time);
    }
    MessageLoop::EnqueueIncoming(std::move(task));
  }

 private:
  struct HoldUntilTried {
    explicit HoldUntilTried(Gate* g) : gate(g) {}
    ~HoldUntilTried() {
      std::unique_lock<std::mutex> lock(gate->lock);
      gate->closing = true;
      gate->changed.notify_all();
      gate->changed.wait_for(lock, std::chrono::seconds(10),
                             [this] { return gate->tried; });
    }
    Gate* gate;
  };

  HoldUntilTried hold_;
  std::mutex lock_;
  std::vector<TimeTicks> seen_;
};

TEST(FrameworkThreadTest, DerivedLoopIsDetachedBeforeItsOwnPartGoes) {
  struct Factory : MessageLoopFactory {
    std::unique_ptr<MessageLoop> CreateMessageLoop() override {
      return std::make_unique<OwnQueueLoop>(gate);
    }
    OwnQueueLoop::Gate* gate = nullptr;
  };
  OwnQueueLoop::Gate gate;
  auto factory = std::make_shared<Factory>();
  factory->gate = &gate;
  FrameworkThread thread("own queue");
  thread.SetLoopFactory(factory);
  ASSERT_TRUE(thread.Start(kCustomLoop));
  auto proxy = thread.message_loop_proxy();
  ASSERT_TRUE(proxy);
  bool accepted_while_closing = true;
  std::thread poster([&] {
    {
      std::unique_lock<std::mutex> lock(gate.lock);
      gate.changed.wait(lock, [&] { return gate.closing; });
    }
    // The derived part's queue is gone by now.
    accepted_while_closing = proxy->PostTask([] {});
    std::lock_guard<std::mutex> lock(gate.lock);
    gate.tried = true;
    gate.changed.notify_all();
  });
  thread.StopAndJoin();
  poster.join();
  EXPECT_FALSE(accepted_while_closing);
}

}  // namespace
}  // namespace nbase
