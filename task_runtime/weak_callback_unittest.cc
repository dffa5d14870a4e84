/*
 * Exercises SupportWeakCallback, WeakCallback and WeakCallbackFlag through a small Form owner. The
 * tests check that callbacks call through while the owner lives and return value-initialised
 * results once it is gone. They also check that copies and moves share one flag, that callbacks
 * stay live during a derived destructor body, and that cancelling or copying the owner leaves the
 * right callbacks alive.
 */
#include "task_runtime/weak_callback.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace nbase {
namespace {

struct EventArgs {
  int value = 0;
};

class Form : public SupportWeakCallback {
 public:
  explicit Form(int* touched) : touched_(touched) {}
  bool OnEvent(EventArgs* args) {
    ++*touched_;
    return args->value > 0;
  }
  Form* Self() {
    ++*touched_;
    return this;
  }
  void Add(int n) { *touched_ += n; }

 private:
  int* touched_;
};

TEST(WeakCallbackTest, CallsThroughWhileOwnerLivesAndIsInertAfter) {
  int touched = 0;
  auto form = std::make_unique<Form>(&touched);
  // Each WeakCallback is stored in a std::function of the matching signature, so its templated
  // operator() must yield the wrapped callable's result type.
  std::function<bool(EventArgs*)> handler =
      form->MakeWeakCallback(std::bind_front(&Form::OnEvent, form.get()));
  std::function<Form*()> self =
      form->MakeWeakCallback(std::bind_front(&Form::Self, form.get()));
  std::function<void()> task =
      form->MakeWeakCallback([f = form.get()] { f->Add(10); });
  std::function<void(int)> add =
      form->MakeWeakCallback(std::bind_front(&Form::Add, form.get()));

  EventArgs args{1};
  EXPECT_TRUE(handler(&args));
  EXPECT_EQ(form.get(), self());
  task();
  add(100);
  // 1 from OnEvent, 1 from Self, 10 from the lambda and 100 from Add make 112.
  EXPECT_EQ(112, touched);

  form.reset();
  // Dead callbacks must not touch the (freed) form; ASan would catch it.
  EXPECT_FALSE(handler(&args));
  // A dead callback returns Result{}, so the Form* result comes back null.
  EXPECT_EQ(nullptr, self());
  task();
  add(100);
  // Still 112: none of the four dead callbacks reached the freed form.
  EXPECT_EQ(112, touched);
}

TEST(WeakCallbackTest, CopiesAndMovesShareTheFlag) {
  int touched = 0;
  auto form = std::make_unique<Form>(&touched);
  auto cb = form->MakeWeakCallback([&touched] { ++touched; });
  auto copy = cb;
  // The copy and the move both carry the weak flag; moving from `copy` leaves `cb` untouched.
  auto moved = std::move(copy);
  cb();
  moved();
  // One increment from `cb` and one from `moved`.
  EXPECT_EQ(2, touched);
  form.reset();
  EXPECT_FALSE(cb.IsAlive());
  EXPECT_FALSE(moved.IsAlive());
  moved();
  EXPECT_EQ(2, touched);
}

class Derived : public Form {
 public:
  Derived(int* touched, std::function<void()>* probe)
      : Form(touched), probe_(probe) {}
  // Runs the probe inside Derived's destructor body, before the SupportWeakCallback base releases
  // the flag.
  ~Derived() override { (*probe_)(); }

 private:
  std::function<void()>* probe_;
};

TEST(WeakCallbackTest, StillAliveWhileDerivedDestructorBodyRuns) {
  int touched = 0;
  std::function<void()> probe;
  auto obj = std::make_unique<Derived>(&touched, &probe);
  probe = obj->MakeWeakCallback([&touched] { touched += 5; });
  obj.reset();
  // 5 shows the probe called through while the derived destructor body ran.
  EXPECT_EQ(5, touched);
  probe();
  // After the base part is gone the same probe is inert, so the count stays 5.
  EXPECT_EQ(5, touched);
}

TEST(WeakCallbackFlagTest, CancelKillsOldCallbacksOnly) {
  int ticks = 0;
  WeakCallbackFlag flag;
  auto before = flag.MakeWeakCallback([&ticks] { ++ticks; });
  before();
  // Cancel drops the strong reference, so `before` now sees an expired flag.
  flag.Cancel();
  before();
  EXPECT_EQ(1, ticks);
  // AcquireWeakFlag finds no flag after the cancel and creates a fresh one for `after`.
  auto after = flag.MakeWeakCallback([&ticks] { ++ticks; });
  after();
  before();
  // `after` adds one; `before` stays inert, so 2.
  EXPECT_EQ(2, ticks);
  EXPECT_TRUE(after.IsAlive());
  EXPECT_FALSE(before.IsAlive());
}

TEST(WeakCallbackTest, FlagBlockFreedByWhicheverGoesLast) {
  // The block is observable through a weak reference of our own.
  std::weak_ptr<WeakFlag> observer;
  {
    auto owner = std::make_unique<WeakCallbackFlag>();
    auto cb = owner->MakeWeakCallback([] {});
    // Returns the flag `cb` already holds, since the owner still has it.
    observer = owner->AcquireWeakFlag();
    owner.reset();
    // The owner held the only strong reference, so the flag is expired the moment the owner goes,
    // even with `cb` still alive.
    EXPECT_TRUE(observer.expired());
    // Owner gone, callback alive: the block stays (one weak from cb, one ours).
  }
  {
    auto owner = std::make_unique<WeakCallbackFlag>();
    { auto cb = owner->MakeWeakCallback([] {}); }
    observer = owner->AcquireWeakFlag();
    EXPECT_FALSE(observer.expired());
  }
  // Leaving the block destroyed the owner, its last strong reference.
  EXPECT_TRUE(observer.expired());
}

TEST(WeakCallbackTest, CopyOfOwnerDoesNotShareFlag) {
  int touched = 0;
  Form a(&touched);
  auto cb = a.MakeWeakCallback([&touched] { ++touched; });
  {
    // The copy constructor does not copy weak_flag_, so each form creates its own flag and the two
    // locked pointers differ.
    Form b(a);
    EXPECT_NE(a.AcquireWeakFlag().lock(), b.AcquireWeakFlag().lock());
  }
  cb();
  // Destroying the copy left the original's flag, and so `cb`, alive.
  EXPECT_EQ(1, touched);
}

TEST(WeakCallbackTest, CopyAndDestroyOnOtherThreads) {
  int touched = 0;
  auto form = std::make_unique<Form>(&touched);
  auto cb = form->MakeWeakCallback([&touched] { ++touched; });
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // Each thread gets its own copy of `cb` and only copies it and tests IsAlive; the callback
    // itself is called only on this thread.
    threads.emplace_back([cb] {
      for (int j = 0; j < 1000; ++j) {
        auto copy = cb;
        (void)copy.IsAlive();
      }
    });
  }
  for (auto& t : threads)
    t.join();
  form.reset();
  cb();
  // The form was reset before the call, so the callback is inert and nothing was counted.
  EXPECT_EQ(0, touched);
}

}  // namespace
}  // namespace nbase
