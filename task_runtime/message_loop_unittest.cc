/*
 * Checks the loop's ordering, waking, nesting, observer, proxy and shutdown rules. ManualLoop
 * pairs a loop with a RecordingPump whose Run does nothing, so those tests call the delegate
 * methods themselves and inspect the recorded wakes. The other tests run the default pump and stop
 * it with QuitOnceIdle.
 */
#include "task_runtime/message_loop.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "task_runtime/message_loop_proxy.h"

namespace nbase {
namespace {

// Records what the loop asks of its pump; the test drives the loop by hand.
class RecordingPump : public MessagePump {
 public:
  // Does nothing, so tests drive RunImmediateWork, RunDueDelayedWork and RunIdleWork by hand.
  void Run(Delegate*) override {}
  void Quit() override { ++quits; }
  void WakeForWork() override { ++wakes; }
  void WakeAtTime(TimeTicks time) override { wake_times.push_back(time); }

  int quits = 0;
  int wakes = 0;
  std::vector<TimeTicks> wake_times;
};

class ManualLoop : public MessageLoop {
 public:
  explicit ManualLoop(std::shared_ptr<RecordingPump> pump)
      : MessageLoop(Type::kDefault, pump), pump_(pump.get()) {}
  ManualLoop() : ManualLoop(std::make_shared<RecordingPump>()) {}

  // Bypasses PostInternal so a test can set an exact due time, past ones included; a nonzero due
  // time goes to the delayed incoming vector.
  void Enqueue(TimeTicks due, Closure task, bool nestable = true) {
    QueuedTask queued;
    queued.due_time = due;
    queued.nestable = nestable;
    queued.task = std::move(task);
    EnqueueIncoming(std::move(queued));
  }
  RecordingPump* recording_pump() { return pump_; }

 private:
  RecordingPump* pump_;
};

TEST(MessageLoopTest, ImmediateTasksKeepOrderAndNeverNest) {
  MessageLoop loop;
  std::string log;
  loop.PostTask([&] {
    log += "a";
    // Posted from inside a task: must run after this one returns.
    MessageLoop::ForCurrentThread()->PostTask([&] { log += "c"; });
    log += "A";
  });
  loop.PostTask([&] { log += "b"; });
  loop.PostTask([&] { loop.QuitOnceIdle(); });
  loop.Run();
  // The batch is [a, b, quit]. c, posted during a, waits in the incoming queue until the batch is
  // used up, and quit only takes effect once idle, so c still runs.
  EXPECT_EQ("aAbc", log);
  EXPECT_EQ(0, loop.nesting_depth());
}

TEST(MessageLoopTest, OneWakePerBatch) {
  ManualLoop loop;
  int ran = 0;
  for (int i = 0; i < 3; ++i)
    loop.PostTask([&] { ++ran; });
  // Three posts turn the incoming queue non-empty once, so there is one wake.
  EXPECT_EQ(1, loop.recording_pump()->wakes);
  while (loop.RunImmediateWork()) {
  }
  EXPECT_EQ(3, ran);
  loop.PostTask([&] { ++ran; });
  loop.PostTask([&] { ++ran; });
  // Draining swapped the incoming queue empty, so the first new post wakes again and the second
  // does not.
  EXPECT_EQ(2, loop.recording_pump()->wakes);
}

TEST(MessageLoopTest, DelayedTasksByDueTimeThenByArrival) {
  ManualLoop loop;
  std::string log;
  const TimeTicks base = NowTicks() - 1000000;  // all already due
  loop.Enqueue(base + 30, [&] { log += "3"; });
  loop.Enqueue(base + 10, [&] { log += "1"; });
  loop.Enqueue(base + 20, [&] { log += "2a"; });
  loop.Enqueue(base + 20, [&] { log += "2b"; });
  loop.Enqueue(base + 20, [&] { log += "2c"; });
  // Taking the five: base+30 becomes the top (wake), then base+10 (wake); the three base+20 tasks
  // never reach the top, so two wake times are recorded.
  EXPECT_FALSE(loop.RunImmediateWork());  // all moved to the delayed queue
  // WakeAtTime only for tasks that became the earliest.
  EXPECT_EQ((std::vector<TimeTicks>{base + 30, base + 10}),
            loop.recording_pump()->wake_times);
  TimeTicks next = 0;
  while (loop.RunDueDelayedWork(&next)) {
  }
  // The three base+20 tasks got consecutive order numbers on entry, so they run 2a, 2b, 2c.
  EXPECT_EQ("12a2b2c3", log);
  EXPECT_FALSE(loop.RunDueDelayedWork(&next));
  // With the heap empty, the first branch reports 0.
  EXPECT_EQ(0, next);
}

// A timer that re-posts itself while a long run of immediate tasks waits
// must be timed at once, not once the run is done, so that it can come
// between them.
TEST(MessageLoopTest, DelayedTasksPostedBehindALongRunAreTimedAtOnce) {
  ManualLoop loop;
  const TimeTicks due = NowTicks() - 1000;  // already due
  std::string log;
  for (int i = 0; i < 3; ++i)
    loop.PostTask([&] { log += "i"; });
  ASSERT_TRUE(loop.RunImmediateWork());  // the run is under way
  // Lands in the delayed incoming vector while two tasks of the batch remain.
  loop.Enqueue(due, [&] { log += "T"; });
  loop.PostTask([&] { log += "j"; });
  // The refill takes T into the heap and wakes for it before running the second i; j waits behind
  // the batch.
  EXPECT_TRUE(loop.RunImmediateWork());
  EXPECT_EQ((std::vector<TimeTicks>{due}), loop.recording_pump()->wake_times);
  TimeTicks next = 0;
  // T runs ahead of the batch's last i, giving iiTij.
  EXPECT_TRUE(loop.RunDueDelayedWork(&next));
  while (loop.RunImmediateWork()) {
  }
  EXPECT_EQ("iiTij", log);
}

TEST(MessageLoopTest, FutureDelayedTaskReportsItsDueTime) {
  ManualLoop loop;
  bool ran = false;
  loop.PostDelayedTask([&] { ran = true; }, DelayFromMilliseconds(60000));
  EXPECT_FALSE(loop.RunImmediateWork());
  ASSERT_EQ(1u, loop.recording_pump()->wake_times.size());
  TimeTicks due = loop.recording_pump()->wake_times[0];
  TimeTicks next = 0;
  // Sixty seconds away, so the reported next due time equals the wake time and nothing runs.
  EXPECT_FALSE(loop.RunDueDelayedWork(&next));
  EXPECT_EQ(due, next);
  EXPECT_FALSE(ran);
}

TEST(MessageLoopTest, ZeroDelayDirectlyIsDelayedButThroughProxyImmediate) {
  ManualLoop loop;
  int direct = 0, proxied = 0;
  // Directly, delay 0 still gets a due time of at least 1 and waits for RunDueDelayedWork.
  loop.PostDelayedTask([&] { ++direct; }, 0);
  EXPECT_FALSE(loop.RunImmediateWork());
  EXPECT_EQ(0, direct);
  TimeTicks next = 0;
  EXPECT_TRUE(loop.RunDueDelayedWork(&next));
  EXPECT_EQ(1, direct);

  // The proxy turns delay 0 into an immediate post.
  EXPECT_TRUE(loop.GetProxy()->PostDelayedTask([&] { ++proxied; }, 0));
  EXPECT_TRUE(loop.RunImmediateWork());
  EXPECT_EQ(1, proxied);
}

TEST(MessageLoopTest, ExtremeDelaysDoNotOverflowOrRunEarly) {
  MessageLoop loop;
  bool ran = false;
  // Both sums saturate at the maximum tick, which the clock does not reach here.
  loop.PostDelayedTask([&] { ran = true; }, INT64_MAX);
  loop.PostDelayedTask([&] { ran = true; }, INT64_MAX - 5);
  // Quit from elsewhere, so the loop has a chance to sleep on that time.
  std::thread quitter([proxy = loop.GetProxy(), &loop] {
    proxy->PostTask([&loop] { loop.QuitOnceIdle(); });
  });
  loop.Run();
  quitter.join();
  EXPECT_FALSE(ran);
}

TEST(MessageLoopTest, DelayedTasksRunInDueOrderOnTheRealPump) {
  MessageLoop loop;
  std::string log;
  loop.PostDelayedTask([&] { log += "3"; loop.QuitOnceIdle(); },
                       DelayFromMilliseconds(30));
  loop.PostDelayedTask([&] { log += "1"; }, DelayFromMilliseconds(5));
  loop.PostDelayedTask([&] { log += "2"; }, DelayFromMilliseconds(15));
  loop.Run();
  EXPECT_EQ("123", log);
}

TEST(MessageLoopTest, QuitOnceIdleLetsQueuedWorkFinish) {
  MessageLoop loop;
  int ran = 0;
  loop.PostTask([&] { loop.QuitOnceIdle(); });
  for (int i = 0; i < 5; ++i)
    loop.PostTask([&] { ++ran; });
  // Counted too: it is due at once, and quitting waits for idle, so the total is 6.
  loop.PostDelayedTask([&] { ++ran; }, 0);  // due at once
  loop.Run();
  EXPECT_EQ(6, ran);
}

TEST(MessageLoopTest, NestedRunDefersTopLevelTasks) {
  MessageLoop loop;
  std::string log;
  loop.PostTask([&] {
    log += "<";
    // Posted at depth 2, so RunImmediateWork defers it while n runs.
    loop.PostTopLevelTask([&] { log += "T"; });
    loop.PostTask([&] { log += "n"; });
    loop.PostTask([&] {
      EXPECT_EQ(2, loop.nesting_depth());
      loop.QuitOnceIdle();
    });
    loop.Run();
    log += ">";
    loop.QuitOnceIdle();
  });
  loop.Run();
  // After the inner run quits, > is logged, and the outer run's idle step runs the deferred T.
  EXPECT_EQ("<n>T", log);
}

TEST(MessageLoopTest, ObserversSeeEveryTaskAndTolerateRemoval) {
  struct Observer : MessageLoop::TaskObserver {
    void WillRunTask() override { log += "w"; }
    void DidRunTask() override {
      log += "d";
      if (remove_self)
        loop->RemoveTaskObserver(this);
    }
    std::string log;
    bool remove_self = false;
    MessageLoop* loop = nullptr;
  };
  MessageLoop loop;
  Observer keep, drop;
  drop.remove_self = true;
  drop.loop = &loop;
  loop.AddTaskObserver(&drop);
  loop.AddTaskObserver(&keep);
  // Trace for keep: the empty task gives wd, T gives wTd, quit gives wd. drop removes itself after
  // its first wd.
  loop.PostTask(Closure());  // empty: skipped, still observed
  loop.PostTask([&] { keep.log += "T"; });
  loop.PostTask([&] { loop.QuitOnceIdle(); });
  loop.Run();
  EXPECT_EQ("wdwTdwd", keep.log);
  EXPECT_EQ("wd", drop.log);
}

TEST(MessageLoopTest, CrossThreadPostsWakeASleepingLoop) {
  MessageLoop loop;
  auto proxy = loop.GetProxy();
  constexpr int kTasks = 2000;
  std::vector<int> seen;
  std::thread poster([proxy, &seen, &loop] {
    for (int i = 0; i < kTasks; ++i) {
      // Some batches land while the loop sleeps, some while it runs.
      if (i % 100 == 0)
        std::this_thread::yield();
      // One poster thread, so the values must arrive in posting order across all batches.
      EXPECT_TRUE(proxy->PostTask([i, &seen] { seen.push_back(i); }));
    }
    EXPECT_TRUE(proxy->PostTask([&loop] { loop.QuitOnceIdle(); }));
  });
  loop.Run();
  poster.join();
  ASSERT_EQ(static_cast<size_t>(kTasks), seen.size());
  for (int i = 0; i < kTasks; ++i)
    ASSERT_EQ(i, seen[i]);
}

TEST(MessageLoopProxyTest, ProxyAfterLoopDeathRefusesEverything) {
  std::shared_ptr<MessageLoopProxy> proxy;
  {
    MessageLoop loop;
    proxy = loop.GetProxy();
    EXPECT_TRUE(proxy->IsOnLoopThread());
  }
  // Destroying the loop cleared this thread's current loop.
  EXPECT_EQ(nullptr, MessageLoop::ForCurrentThread());
  auto token = std::make_shared<int>(0);
  bool ran = false;
  auto task = [token, &ran] { ran = true; };
  EXPECT_FALSE(proxy->PostTask(task));
  EXPECT_FALSE(proxy->PostDelayedTask(task, 5));
  EXPECT_FALSE(proxy->PostTopLevelTask(task));
  EXPECT_FALSE(proxy->PostTopLevelDelayedTask(task, 0));
  EXPECT_FALSE(proxy->IsOnLoopThread());
  EXPECT_FALSE(ran);
  // Refused closures are not kept anywhere.
  EXPECT_EQ(2, token.use_count());
}

TEST(MessageLoopTest, LoopsDestroyedOutOfOrderLeaveNoFreedLoopCurrent) {
  auto first = std::make_unique<MessageLoop>();
  auto second = std::make_unique<MessageLoop>();
  EXPECT_EQ(second.get(), MessageLoop::ForCurrentThread());
  first.reset();
  // first was no longer current, so its Shutdown left second in place.
  EXPECT_EQ(second.get(), MessageLoop::ForCurrentThread());
  second.reset();
  EXPECT_EQ(nullptr, MessageLoop::ForCurrentThread());
}

#ifndef NDEBUG
TEST(MessageLoopDeathTest, RunSideChecksItsThreadInDebugBuilds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MessageLoop loop;
  // Debug thread checks abort run-side calls made from another thread.
  EXPECT_DEATH(std::thread([&] { loop.QuitOnceIdle(); }).join(), "");
  EXPECT_DEATH(std::thread([&] { loop.RunImmediateWork(); }).join(), "");
  // Posting stays open to every thread.
  std::thread([&] { loop.PostTask([] {}); }).join();
  EXPECT_TRUE(loop.RunImmediateWork());
}
#endif

TEST(MessageLoopProxyTest, IsOnLoopThreadOnlyOnTheLoopsThread) {
  MessageLoop loop;
  auto proxy = loop.GetProxy();
  bool elsewhere = true;
  std::thread([&] { elsewhere = proxy->IsOnLoopThread(); }).join();
  EXPECT_FALSE(elsewhere);
  EXPECT_TRUE(proxy->IsOnLoopThread());
}

TEST(MessageLoopProxyTest, LastReferenceDroppedOnAnotherThreadAfterLoopDies) {
  std::shared_ptr<MessageLoopProxy> proxy;
  { MessageLoop loop; proxy = loop.GetProxy(); }
  // Leak or double free here shows up under the sanitizers.
  std::thread([p = std::move(proxy)]() mutable { p.reset(); }).join();
}

// A chain link whose destruction posts the next link as a delayed task, up
// to kChainLength links.
constexpr int kChainLength = 400;

struct Link {
  Link(MessageLoop* l, int* d) : loop(l), destroyed(d) {}
  ~Link();
  MessageLoop* loop;
  int* destroyed;
};

void PostLink(MessageLoop* loop, int* destroyed) {
  auto link = std::make_shared<Link>(loop, destroyed);
  loop->PostDelayedTask([link] { ADD_FAILURE() << "discarded task ran"; },
                        DelayFromMilliseconds(1000));
}

// Each destroyed link posts the next one, until kChainLength links have been destroyed.
Link::~Link() {
  if (++*destroyed < kChainLength)
    PostLink(loop, destroyed);
}

TEST(MessageLoopTest, DestructionDiscardsTasksWithinTheBound) {
  struct Watch : MessageLoop::DestructionObserver {
    void OnLoopDestroying() override { at_notice = *destroyed; }
    int* destroyed = nullptr;
    int at_notice = -1;
  };
  int destroyed = 0;
  bool ran = false;
  Watch watch;
  watch.destroyed = &destroyed;
  {
    MessageLoop loop;
    loop.AddDestructionObserver(&watch);
    loop.PostTask([&ran] { ran = true; });
    loop.PostTopLevelTask([&ran] { ran = true; });
    // Each Shutdown pass refills and destroys one link (pass 0 also the two immediate tasks), so
    // 100 are gone when the observer is told.
    PostLink(&loop, &destroyed);
  }
  EXPECT_FALSE(ran);
  // Each clean-up pass reloads and destroys one link; 100 passes, then the
  // rest go once posting is closed.
  EXPECT_EQ(100, watch.at_notice);
  // Once posting closes, each refused post destroys its closure at once, which destroys the next
  // link, until all 400 are gone.
  EXPECT_EQ(kChainLength, destroyed);
}

}  // namespace
}  // namespace nbase
