// The runtime's entry points: its UI thread running GTK and WebKit, tasks
// posted to it, the command line and the cookie store.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "browser/runtime/cef_app.h"
#include "browser/runtime/graphics.h"
#include "browser/runtime/runtime_internal.h"
#include "browser/runtime/runtime_strings.h"

namespace cef_runtime {
namespace {

// A task posted before the runtime's loop runs, with its delay.
using EarlyTask = std::pair<std::function<void()>, int64_t>;

struct Runtime {
  std::mutex mutex;  // Guards all but `loop`, `context` and `app`.
  bool running = false;  // Launched and not failed or shut down: posts are taken.
  bool ready = false;    // Its loop takes posts directly.
  bool failed = false;
  std::condition_variable settled;  // `ready` or `failed` set.
  std::vector<EarlyTask> early;     // Posts waiting for the loop, in order.
  bool started_once = false;
  std::thread thread;
  std::thread::id thread_id;
  GMainLoop* loop = nullptr;
  WebKitWebContext* context = nullptr;  // Runtime thread.
  CefRefPtr<CefApp> app;
  std::ofstream log;
};

Runtime& State() {
  static Runtime* runtime = new Runtime();  // Outlives every static that may post.
  return *runtime;
}

std::string ExecutableDir() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0)
    return "./";
  std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

thread_local bool t_on_runtime_thread = false;
gboolean RunTask(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void DeleteTask(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// With the runtime's mutex held.
void AttachTask(std::function<void()> task, int64_t delay_ms) {
  GSource* source = delay_ms > 0 ? g_timeout_source_new(static_cast<guint>(delay_ms))
                                 : g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunTask, new std::function<void()>(std::move(task)), DeleteTask);
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

class CommandLine : public CefCommandLine {
 public:
  void InitFromArgv(int argc, const char* const* argv) override {
    std::lock_guard lock(mutex_);
    switches_.clear();
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a.rfind("--", 0) != 0)
        continue;
      size_t eq = a.find('=');
      switches_.emplace_back(FromUtf8(a.substr(2, eq == std::string::npos ? eq : eq - 2)),
                             eq == std::string::npos ? CefString() : FromUtf8(a.substr(eq + 1)));
    }
  }
  bool HasSwitch(const CefString& name) override {
    std::lock_guard lock(mutex_);
    for (const auto& [n, v] : switches_) {
      if (n == name)
        return true;
    }
    return false;
  }
  CefString GetSwitchValue(const CefString& name) override {
    std::lock_guard lock(mutex_);
    for (const auto& [n, v] : switches_) {
      if (n == name)
        return v;
    }
    return {};
  }
  void AppendSwitch(const CefString& name) override { AppendSwitchWithValue(name, {}); }
  void AppendSwitchWithValue(const CefString& name, const CefString& value) override {
    std::lock_guard lock(mutex_);
    switches_.emplace_back(name, value);
  }
  std::vector<CefString> GetArgv() override {
    std::lock_guard lock(mutex_);
    std::vector<CefString> argv;
    for (const auto& [n, v] : switches_)
      argv.push_back(L"--" + n + (v.empty() ? CefString() : L"=" + v));
    return argv;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<CefString, CefString>> switches_;
};

CefRefPtr<CefCommandLine>& GlobalCommandLine() {
  static CefRefPtr<CefCommandLine>* line = new CefRefPtr<CefCommandLine>();
  return *line;
}

class CookieManager : public CefCookieManager {
 public:
  void SetSupportedSchemes(const std::vector<CefString>& schemes, bool include_defaults,
                           CefRefPtr<CefCompletionCallback> callback) override {
    {
      std::lock_guard lock(mutex_);
      schemes_.clear();
      if (include_defaults)
        schemes_ = {L"http", L"https", L"ws", L"wss"};
      for (const auto& s : schemes) {
        if (std::find(schemes_.begin(), schemes_.end(), s) == schemes_.end())
          schemes_.push_back(s);
      }
    }
    if (callback)
      callback->OnComplete();
  }
  std::vector<CefString> GetSupportedSchemes() override {
    std::lock_guard lock(mutex_);
    return schemes_;
  }

 private:
  std::mutex mutex_;
  std::vector<CefString> schemes_{L"http", L"https", L"ws", L"wss"};
};

class NoSchemes : public CefSchemeRegistrar {
 public:
  // The engine's schemes are fixed; custom schemes are not offered.
  bool AddCustomScheme(const CefString&, int) override { return false; }
};

// What the application asked for on the command line, where the engine has
// an equivalent. Plug-in switches have none: the engine runs no plug-ins.
void ApplySwitches(WebKitWebContext* context) {
  CefRefPtr<CefCommandLine> line = GlobalCommandLine();
  if (line->HasSwitch(L"process-per-site"))
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
}

// The engine asks no one before a site stores data; it caps each origin at a
// share of the disk holding the cache instead. That share is set so the cap
// is the 20 MiB a quota request would be granted.
double OriginStorageRatio(const std::string& dir) {
  constexpr double kOriginQuotaBytes = 20.0 * 1024 * 1024;
  struct statvfs fs;
  if (statvfs(dir.c_str(), &fs) != 0 || fs.f_blocks == 0)
    return -1;  // The engine's default.
  double total = static_cast<double>(fs.f_blocks) * static_cast<double>(fs.f_frsize);
  return std::min(1.0, kOriginQuotaBytes / total);
}

// The runtime could not start: nothing posted so far will ever run, and
// nothing more is taken.
void StartFailed() {
  Runtime& rt = State();
  std::vector<EarlyTask> dropped;
  {
    std::lock_guard lock(rt.mutex);
    rt.running = false;
    rt.failed = true;
    dropped.swap(rt.early);
  }
  rt.settled.notify_all();
  // Released here, outside the lock: a task may hold the last reference
  // to a client.
  dropped.clear();
}

void RuntimeThread(std::string cache_dir, std::string runtime_dir) {
  Runtime& rt = State();
  if (!gtk_init_check(nullptr, nullptr)) {
    Log("runtime: no display");
    StartFailed();
    return;
  }
  // Plugs live in windows of another connection, which may destroy them at
  // any moment; the toolkit's requests on a vanished window must not end the
  // program, so X errors on the toolkit's connection are trapped for good.
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  t_on_runtime_thread = true;
  g_mkdir_with_parents(cache_dir.c_str(), 0700);
  WebKitWebsiteDataManager* data = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
      WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", (cache_dir + "/data").c_str(),
      "base-cache-directory", (cache_dir + "/cache").c_str(), "origin-storage-ratio",
      OriginStorageRatio(cache_dir), nullptr));
  WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data);
  webkit_cookie_manager_set_persistent_storage(cookies, (cache_dir + "/cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  rt.context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_web_extensions_directory(rt.context, runtime_dir.c_str());
  ApplySwitches(rt.context);
  rt.loop = g_main_loop_new(nullptr, FALSE);
  if (auto handler = rt.app ? rt.app->GetBrowserProcessHandler() : nullptr)
    handler->OnContextInitialized();
  Log("runtime: started, page-process library in " + runtime_dir);
  {
    std::lock_guard lock(rt.mutex);
    rt.ready = true;
    // First in line: a browser asked for early takes it at once.
    AttachTask(PrepareSpareView, 0);
    for (auto& [task, delay_ms] : rt.early)
      AttachTask(std::move(task), delay_ms);
    rt.early.clear();
  }
  rt.settled.notify_all();
  g_main_loop_run(rt.loop);
  g_main_loop_unref(rt.loop);
  rt.loop = nullptr;
  // Let the engine finish what closing the views started.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

}  // namespace

bool PostToRuntime(std::function<void()> task, int64_t delay_ms) {
  Runtime& rt = State();
  std::lock_guard lock(rt.mutex);
  if (!rt.running)
    return false;
  if (rt.ready)
    AttachTask(std::move(task), delay_ms);
  else
    rt.early.emplace_back(std::move(task), delay_ms);
  return true;
}

WebKitWebContext* RuntimeWebContext() { return State().context; }

void Log(const std::string& line) {
  Runtime& rt = State();
  std::lock_guard lock(rt.mutex);
  if (rt.log.is_open())
    rt.log << line << '\n' << std::flush;
}

}  // namespace cef_runtime

using cef_runtime::State;

const char* cef_api_hash(int) { return kCefApiHash; }

int cef_execute_process(const CefMainArgs&, CefRefPtr<CefApp> application, void*) {
  if (std::strcmp(cef_api_hash(0), kCefApiHash) != 0)
    return 0;
  // Page processes are the engine's own programs loading our library, so
  // this process is always the browser process.
  (void)application;
  return -1;
}

bool cef_initialize(const CefMainArgs& args, const CefSettings& settings,
                    CefRefPtr<CefApp> application, void* windows_sandbox_info) {
  return cef_initialize_async(args, settings, application, windows_sandbox_info) &&
         cef_wait_for_initialization();
}

bool cef_initialize_async(const CefMainArgs& args, const CefSettings& settings,
                          CefRefPtr<CefApp> application, void*) {
  if (std::strcmp(cef_api_hash(0), kCefApiHash) != 0 || !settings.multi_threaded_message_loop)
    return false;
  cef_runtime::Runtime& rt = State();
  {
    std::lock_guard lock(rt.mutex);
    if (rt.started_once)
      return false;  // The toolkit starts once per process.
    rt.started_once = true;
    if (!settings.log_file.empty())
      rt.log.open(cef_runtime::ToUtf8(settings.log_file), std::ios::app);
  }
  rt.app = application;
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->InitFromArgv(args.argc, args.argv);
  cef_runtime::GlobalCommandLine() = line;
  if (application) {
    application->OnBeforeCommandLineProcessing(CefString(), line);
    cef_runtime::NoSchemes registrar;
    application->OnRegisterCustomSchemes(&registrar);
  }
  std::string cache = settings.cache_path.empty() ? cef_runtime::ExecutableDir() + "cef_temp/CefLocalStorage"
                                                  : cef_runtime::ToUtf8(settings.cache_path);
  std::string runtime_dir = settings.runtime_dir.empty() ? cef_runtime::ExecutableDir() + "cef"
                                                         : cef_runtime::ToUtf8(settings.runtime_dir);
  // What the toolkit's start would do on the runtime's thread, done here
  // before that thread exists: the locale is the process's, and setting it
  // there would race the caller's own use of it.
  std::setlocale(LC_ALL, "");
  gtk_disable_setlocale();
  cef_runtime::ChooseCompositingMode();
  {
    // Posts made while the thread starts wait until its loop runs.
    std::lock_guard lock(rt.mutex);
    rt.running = true;
    rt.thread = std::thread(cef_runtime::RuntimeThread, cache, runtime_dir);
    rt.thread_id = rt.thread.get_id();
  }
  return true;
}

bool cef_wait_for_initialization() {
  cef_runtime::Runtime& rt = State();
  std::thread dead;
  {
    std::unique_lock lock(rt.mutex);
    rt.settled.wait(lock, [&rt] { return rt.ready || rt.failed || !rt.thread.joinable(); });
    if (rt.ready)
      return true;
    dead = std::move(rt.thread);
  }
  if (dead.joinable())
    dead.join();
  return false;
}

void cef_shutdown() {
  cef_runtime::Runtime& rt = State();
  // Before the loop runs, this waits in line behind the posts made so far.
  bool posted = cef_runtime::PostToRuntime([&rt] {
    cef_runtime::CloseAllBrowsersNow();
    g_clear_object(&rt.context);
    g_main_loop_quit(rt.loop);
  });
  if (!posted) {
    // A runtime that could not start leaves its thread behind.
    cef_wait_for_initialization();
    rt.app = nullptr;
    return;
  }
  std::thread thread;
  {
    std::lock_guard lock(rt.mutex);
    rt.running = false;
    thread = std::move(rt.thread);
  }
  thread.join();
  rt.app = nullptr;
  cef_runtime::Log("runtime: shut down");
}

bool cef_browser_host_create_browser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                                     const CefString& url, const CefBrowserSettings&) {
  if (window_info.windowless_rendering_enabled || !client)
    return false;
  std::string u = cef_runtime::ToUtf8(url);
  return cef_runtime::PostToRuntime(
      [window_info, client, u] { cef_runtime::CreateBrowserNow(window_info, client, u); });
}

bool cef_post_task(CefThreadId, CefRefPtr<CefTask> task) {
  return task && cef_runtime::PostToRuntime([task] { task->Execute(); });
}

bool cef_post_delayed_task(CefThreadId, CefRefPtr<CefTask> task, int64_t delay_ms) {
  return task && cef_runtime::PostToRuntime([task] { task->Execute(); }, delay_ms);
}

bool cef_currently_on(CefThreadId) {
  // Asked for every message sent: no lock. The flag is the thread's own and
  // the thread runs only while the runtime does.
  return cef_runtime::t_on_runtime_thread;
}

CefRefPtr<CefCommandLine> CefCommandLine::CreateCommandLine() {
  return new CefRefCounted<cef_runtime::CommandLine>();
}

CefRefPtr<CefCommandLine> CefCommandLine::GetGlobalCommandLine() {
  CefRefPtr<CefCommandLine>& line = cef_runtime::GlobalCommandLine();
  return line ? line : CreateCommandLine();
}

CefRefPtr<CefCookieManager> CefCookieManager::GetGlobalManager(
    CefRefPtr<CefCompletionCallback> callback) {
  static CefRefPtr<CefCookieManager>* manager =
      new CefRefPtr<CefCookieManager>(new CefRefCounted<cef_runtime::CookieManager>());
  if (callback)
    callback->OnComplete();
  return *manager;
}
