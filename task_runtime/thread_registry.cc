#include "task_runtime/thread_registry.h"

#include <map>
#include <mutex>
#include <utility>

#include "task_runtime/framework_thread.h"
#include "task_runtime/message_loop_proxy.h"

namespace nbase {

namespace {

// Per thread that runs a framework thread's body; touched only by that
// thread.
struct ThreadRecord {
  FrameworkThread* owner = nullptr;
  int registration_count = 0;
  int managed_id = -1;
};

thread_local ThreadRecord* g_record = nullptr;

struct Registry {
  std::mutex lock;
  std::map<int, FrameworkThread*> threads;
};

Registry& GetRegistry() {
  static Registry* registry = new Registry;  // never destroyed: used at exit
  return *registry;
}

}  // namespace

// static
void ThreadRegistry::BeginThreadBody(FrameworkThread* thread) {
  if (!g_record) {
    g_record = new ThreadRecord;
    g_record->owner = thread;
  }
}

// static
void ThreadRegistry::EndThreadBody() {
  delete g_record;
  g_record = nullptr;
}

// static
bool ThreadRegistry::EnrollThread(int id) {
  if (!g_record)
    return false;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.lock);
  auto [it, inserted] = registry.threads.emplace(id, g_record->owner);
  if (!inserted && it->second != g_record->owner)
    return false;
  // One id per thread: a different id replaces the earlier one.
  if (g_record->managed_id != -1 && g_record->managed_id != id) {
    registry.threads.erase(g_record->managed_id);
    g_record->registration_count = 0;
  }
  ++g_record->registration_count;
  g_record->managed_id = id;
  return true;
}

// static
bool ThreadRegistry::WithdrawThread() {
  if (!g_record || g_record->registration_count < 1)
    return false;
  if (--g_record->registration_count > 0)
    return true;
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.lock);
  registry.threads.erase(g_record->managed_id);
  g_record->managed_id = -1;
  return true;
}

// static
void ThreadRegistry::WithdrawAll() {
  if (!g_record || g_record->registration_count < 1)
    return;
  g_record->registration_count = 1;
  WithdrawThread();
}

// static
std::shared_ptr<MessageLoopProxy> ThreadRegistry::GetLoopProxy(int id) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> lock(registry.lock);
  auto it = registry.threads.find(id);
  if (it == registry.threads.end())
    return nullptr;
  return it->second->message_loop_proxy();
}

// static
bool ThreadRegistry::PostTask(int id, Closure task) {
  std::shared_ptr<MessageLoopProxy> proxy = GetLoopProxy(id);
  // The proxy's answer is passed on: a loop that detached meanwhile dropped
  // the closure, and the caller must not believe it will run.
  return proxy && proxy->PostTask(std::move(task));
}

// static
bool ThreadRegistry::PostDelayedTask(int id, Closure task, TimeDelta delay) {
  std::shared_ptr<MessageLoopProxy> proxy = GetLoopProxy(id);
  return proxy && proxy->PostDelayedTask(std::move(task), delay);
}

// static
int ThreadRegistry::CurrentManagedId() {
  return g_record ? g_record->managed_id : -1;
}

}  // namespace nbase
