// Cross-thread task posting: throughput (tasks per second from one producer
// into a running loop) and ping-pong latency (post, run, signal back), for
// our loop on both pumps and for the peers, all in one binary.

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <asio.hpp>
#include <benchmark/benchmark.h>

#include "platform/message_queue.h"
#include "task_runtime/framework_thread.h"
#include "task_runtime/message_loop_proxy.h"

namespace {

// Tasks posted per throughput iteration; items processed is iterations × kBatch.
constexpr int kBatch = 20000;
// Round trips per ping-pong run. With Iterations(1) this is also the sample count behind the
// percentiles.
constexpr int kPingPongs = 2000;

// Set by the consumer thread, awaited by the producer.
struct Done {
  // Zero means "not signalled". The C++20 atomic wait/notify lets the producer block without a
  // mutex.
  std::atomic<int> flag{0};
  void Signal() {
    // The release store pairs with the acquire wait, so writes the consumer made before signalling
    // are seen by the waiter.
    flag.store(1, std::memory_order_release);
    flag.notify_one();
  }
  void WaitAndReset() {
    // Blocks only while the flag is 0, so a Signal that lands before the wait is not lost. The
    // reset then re-arms the flag for the next round.
    flag.wait(0, std::memory_order_acquire);
    flag.store(0, std::memory_order_relaxed);
  }
};

// Counts tasks on the consumer thread; signals at the target.
struct Sink {
  // Written by the producer in Arm and by the consumer in Hit without a lock. Arm is only called
  // after done was awaited, when no posted task is left.
  int count = 0;
  int target = 0;
  Done done;
  void Hit() {
    // Signals once per batch, when the target-th task runs. A target of 0 would never signal.
    if (++count == target)
      done.Signal();
  }
  void Arm(int n) {
    count = 0;
    target = n;
  }
};

// The one function-pointer shape every runner's Post accepts.
void SinkHit(void* sink) { static_cast<Sink*>(sink)->Hit(); }

// --- The peers, behind one shape: Post(fn, arg) from any thread. ----------

class NbaseRunner {
 public:
  // With |watch|, the loop thread also watches an idle pipe, as the client's
  // UI thread watches its display connection: its sleeps then go through
  // poll() rather than a bare futex.
  NbaseRunner(nbase::LoopType type, bool watch) : thread_("bench") {
    thread_.Start(type);
    proxy_ = thread_.message_loop_proxy();
    // If pipe2 fails, the runner quietly runs unwatched.
    if (watch && pipe2(pipe_, O_CLOEXEC) == 0) {
      Done watching;
      // WatchFd is called inside a task, so the pipe is registered on the loop thread. The
      // constructor waits for that before any measurement, which keeps the reference to the local
      // Done valid.
      proxy_->PostTask([this, &watching] {
        platform::WatchFd(pipe_[0], [] {});
        watching.Signal();
      });
      watching.WaitAndReset();
    }
  }
  ~NbaseRunner() {
    // The loop stops first, so the pipe is closed only after the loop thread has ended.
    thread_.StopAndJoin();
    for (int fd : pipe_) {
      // Descriptors still at -1 (no pipe made) are skipped.
      if (fd >= 0)
        close(fd);
    }
  }
  void Post(void (*fn)(void*), void* arg) {
    proxy_->PostTask([fn, arg] { fn(arg); });
  }

 private:
  nbase::FrameworkThread thread_;
  std::shared_ptr<nbase::MessageLoopProxy> proxy_;
  int pipe_[2] = {-1, -1};
};

class GlibRunner {
 public:
  // Members start in declaration order: context, then loop, then the thread that runs them.
  GlibRunner()
      : context_(g_main_context_new()),
        loop_(g_main_loop_new(context_, FALSE)),
        thread_([this] {
          // Makes the context the thread default for the loop thread while the loop runs.
          g_main_context_push_thread_default(context_);
          g_main_loop_run(loop_);
          g_main_context_pop_thread_default(context_);
        }) {
    // Wait until the loop thread owns the context, so invokes are queued.
    while (!g_main_loop_is_running(loop_))
      std::this_thread::yield();
  }
  ~GlibRunner() {
    // Quit is posted through the context, so it runs on the loop thread, and the join follows.
    g_main_context_invoke(context_, [](gpointer l) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(l));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  void Post(void (*fn)(void*), void* arg) {
    struct Call {
      void (*fn)(void*);
      void* arg;
    };
    // The callback gets one pointer, so fn and arg travel in a heap Call. The destroy notify frees
    // it once the invoke is done.
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          auto* call = static_cast<Call*>(p);
          call->fn(call->arg);
          return G_SOURCE_REMOVE;
        },
        new Call{fn, arg}, [](gpointer p) { delete static_cast<Call*>(p); });
  }

 private:
  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
};

class AsioRunner {
 public:
  AsioRunner()
      : guard_(asio::make_work_guard(context_)),
        thread_([this] { context_.run(); }) {}
  ~AsioRunner() {
    // Releasing the guard lets run() return after the handlers already queued finish.
    guard_.reset();
    thread_.join();
  }
  void Post(void (*fn)(void*), void* arg) {
    asio::post(context_, [fn, arg] { fn(arg); });
  }

 private:
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::thread thread_;
};

// The practical limit: append under a lock, wake on empty, drain by swap.
class BareQueueRunner {
 public:
  // thread_ is declared last, so the mutex, the condition variable and the queue exist before Run
  // starts.
  BareQueueRunner() : thread_([this] { Run(); }) {}
  ~BareQueueRunner() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      // Set under the lock, so Run's wait predicate cannot miss it.
      quit_ = true;
    }
    cv_.notify_one();
    thread_.join();
  }
  void Post(void (*fn)(void*), void* arg) {
    bool was_empty;
    {
      std::lock_guard<std::mutex> lock(lock_);
      was_empty = queue_.empty();
      queue_.push_back([fn, arg] { fn(arg); });
    }
    // Notifies only on the empty-to-non-empty step. The consumer sleeps only on an empty queue,
    // and later posts in a burst are picked up by the same swap.
    if (was_empty)
      cv_.notify_one();
  }

 private:
  void Run() {
    // Reused across rounds. The swap hands the cleared vector back to queue_, and tasks run
    // outside the lock while producers keep appending.
    std::vector<std::function<void()>> work;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(lock_);
        cv_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        // On quit, tasks still queued are drained before Run returns.
        if (quit_ && queue_.empty())
          return;
        work.swap(queue_);
      }
      for (auto& task : work)
        task();
      work.clear();
    }
  }

  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<std::function<void()>> queue_;
  bool quit_ = false;
  std::thread thread_;
};

template <typename Runner>
std::unique_ptr<Runner> MakeRunner(const benchmark::State& state) {
  // Only NbaseRunner takes arguments: range(0) is the loop type and a non-zero range(1) watches
  // the pipe.
  if constexpr (std::is_same_v<Runner, NbaseRunner>)
    return std::make_unique<Runner>(static_cast<nbase::LoopType>(state.range(0)),
                                    state.range(1) != 0);
  else
    return std::make_unique<Runner>();
}

// --- Benchmarks -----------------------------------------------------------

template <typename Runner>
void BM_Throughput(benchmark::State& state) {
  // Built outside the timed loop, so thread start-up is not measured.
  auto runner = MakeRunner<Runner>(state);
  Sink sink;
  for (auto _ : state) {
    // Armed before posting. An iteration is kBatch posts followed by one wait for the last task to
    // run.
    sink.Arm(kBatch);
    for (int i = 0; i < kBatch; ++i)
      runner->Post(&SinkHit, &sink);
    sink.done.WaitAndReset();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void SignalDone(void* done) { static_cast<Done*>(done)->Signal(); }

template <typename Runner>
void BM_PingPong(benchmark::State& state) {
  auto runner = MakeRunner<Runner>(state);
  Done done;
  std::vector<double> samples;
  samples.reserve(kPingPongs);
  for (auto _ : state) {
    samples.clear();
    for (int i = 0; i < kPingPongs; ++i) {
      // One sample is a post, the run on the loop thread, and the wake-up back on this thread.
      auto start = std::chrono::steady_clock::now();
      runner->Post(&SignalDone, &done);
      done.WaitAndReset();
      samples.push_back(std::chrono::duration<double, std::micro>(
                            std::chrono::steady_clock::now() - start)
                            .count());
    }
  }
  std::sort(samples.begin(), samples.end());
  // Samples hold only the last iteration. Of 2000 sorted values, the median is index 1000 and p99
  // is index 1980.
  state.counters["median_us"] = samples[samples.size() / 2];
  state.counters["p99_us"] = samples[samples.size() * 99 / 100];
  state.SetItemsProcessed(state.iterations() * kPingPongs);
}

#define DSKM_PEER(fn, Runner, name) \
  BENCHMARK_TEMPLATE(fn, Runner)->Name(#fn "/" name)->UseRealTime()

// Args are {loop type, watch flag}, read back in MakeRunner.
BENCHMARK_TEMPLATE(BM_Throughput, NbaseRunner)
    ->Name("BM_Throughput/nbase_default")->Args({nbase::kDefaultLoop, 0})->UseRealTime();
BENCHMARK_TEMPLATE(BM_Throughput, NbaseRunner)
    ->Name("BM_Throughput/nbase_ui")->Args({nbase::kUiLoop, 0})->UseRealTime();
BENCHMARK_TEMPLATE(BM_Throughput, NbaseRunner)
    ->Name("BM_Throughput/nbase_ui_watching")->Args({nbase::kUiLoop, 1})->UseRealTime();
DSKM_PEER(BM_Throughput, GlibRunner, "glib");
DSKM_PEER(BM_Throughput, AsioRunner, "asio");
DSKM_PEER(BM_Throughput, BareQueueRunner, "bare_queue");

BENCHMARK_TEMPLATE(BM_PingPong, NbaseRunner)
    ->Name("BM_PingPong/nbase_default")->Args({nbase::kDefaultLoop, 0})
    ->Iterations(1)->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPong, NbaseRunner)
    ->Name("BM_PingPong/nbase_ui")->Args({nbase::kUiLoop, 0})->Iterations(1)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_PingPong, NbaseRunner)
    ->Name("BM_PingPong/nbase_ui_watching")->Args({nbase::kUiLoop, 1})->Iterations(1)
    ->UseRealTime();
DSKM_PEER(BM_PingPong, GlibRunner, "glib")->Iterations(1);
DSKM_PEER(BM_PingPong, AsioRunner, "asio")->Iterations(1);
DSKM_PEER(BM_PingPong, BareQueueRunner, "bare_queue")->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
