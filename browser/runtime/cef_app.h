// The runtime layer's entry points and the application object it consults in
// every process. The engine runs on a thread of its own (the runtime's UI
// thread), started by cef_initialize; only that thread touches the toolkit.
#ifndef BROWSER_RUNTIME_CEF_APP_H_
#define BROWSER_RUNTIME_CEF_APP_H_

#include <map>
#include <vector>

#include "browser/runtime/cef_client.h"
#include "browser/runtime/cef_v8.h"

// The interface version the callers were built for.
inline constexpr char kCefApiHash[] = "5131b8a7e8097ab4c415227c65e7385a3363b56f";
const char* cef_api_hash(int entry);

class CefCommandLine : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefCommandLine> CreateCommandLine();
  // The browser process's command line, as the application extended it.
  static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

  virtual void InitFromArgv(int argc, const char* const* argv) = 0;
  virtual bool HasSwitch(const CefString& name) = 0;
  virtual CefString GetSwitchValue(const CefString& name) = 0;
  virtual void AppendSwitch(const CefString& name) = 0;
  virtual void AppendSwitchWithValue(const CefString& name, const CefString& value) = 0;
  // In the order appended ("--name" or "--name=value").
  virtual std::vector<CefString> GetArgv() = 0;
};

class CefSchemeRegistrar {
 public:
  virtual ~CefSchemeRegistrar() = default;
  virtual bool AddCustomScheme(const CefString& scheme, int options) = 0;
};

class CefBrowserProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnContextInitialized() {}
  virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine>) {}
};

class CefRenderProcessHandler : public virtual CefBaseRefCounted {
 public:
  virtual void OnWebKitInitialized() {}
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser>) {}
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser>) {}
  virtual void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                CefRefPtr<CefV8Context>) {}
  virtual void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                 CefRefPtr<CefV8Context>) {}
  virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                    CefRefPtr<CefDOMNode>) {}
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefProcessId,
                                        CefRefPtr<CefProcessMessage>) {
    return false;
  }
};

class CefApp : public virtual CefBaseRefCounted {
 public:
  // `process_type` is empty in the browser process.
  virtual void OnBeforeCommandLineProcessing(const CefString& /*process_type*/,
                                             CefRefPtr<CefCommandLine>) {}
  virtual void OnRegisterCustomSchemes(CefSchemeRegistrar*) {}
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

struct CefMainArgs {
  int argc = 0;
  char** argv = nullptr;
};

struct CefSettings {
  int no_sandbox = 0;
  int multi_threaded_message_loop = 0;
  int windowless_rendering_enabled = 0;
  CefString cache_path;
  CefString log_file;
  // The folder holding the page-process library; empty: "cef" beside the
  // executable.
  CefString runtime_dir;
};

// -1 in the browser process; a page process never gets here (the engine
// starts it itself), so any other value means a failed version check.
int cef_execute_process(const CefMainArgs& args, CefRefPtr<CefApp> application,
                        void* windows_sandbox_info);
// Starts the runtime's UI thread and waits until it runs. Only
// multi_threaded_message_loop = 1 is supported. False on a version mismatch,
// a second call or a failed start.
bool cef_initialize(const CefMainArgs& args, const CefSettings& settings,
                    CefRefPtr<CefApp> application, void* windows_sandbox_info);
// The same in two halves, so the caller's own start overlaps the runtime's:
// the first returns once the thread is launched (false as above, without the
// failed start), and tasks and browsers asked for from then on wait for the
// runtime; the second waits for it and is false when it could not start,
// after which nothing asked for runs.
bool cef_initialize_async(const CefMainArgs& args, const CefSettings& settings,
                          CefRefPtr<CefApp> application, void* windows_sandbox_info);
bool cef_wait_for_initialization();
// Closes every browser still open and ends the runtime's thread.
void cef_shutdown();
// Any thread. The browser arrives through the client's OnAfterCreated.
bool cef_browser_host_create_browser(const CefWindowInfo& window_info,
                                     CefRefPtr<CefClient> client, const CefString& url,
                                     const CefBrowserSettings& settings);

enum CefThreadId { TID_UI = 0 };

class CefTask : public virtual CefBaseRefCounted {
 public:
  virtual void Execute() = 0;
};

// Any thread. False when the runtime does not run.
bool cef_post_task(CefThreadId thread, CefRefPtr<CefTask> task);
bool cef_post_delayed_task(CefThreadId thread, CefRefPtr<CefTask> task, int64_t delay_ms);
bool cef_currently_on(CefThreadId thread);
inline bool CefPostTask(CefThreadId t, CefRefPtr<CefTask> task) { return cef_post_task(t, task); }
inline bool CefCurrentlyOn(CefThreadId t) { return cef_currently_on(t); }

class CefCompletionCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnComplete() = 0;
};

class CefCookieManager : public virtual CefBaseRefCounted {
 public:
  static CefRefPtr<CefCookieManager> GetGlobalManager(CefRefPtr<CefCompletionCallback> callback);
  // The engine keeps cookies for http and https always; other schemes are
  // accepted as local schemes of the session.
  virtual void SetSupportedSchemes(const std::vector<CefString>& schemes, bool include_defaults,
                                   CefRefPtr<CefCompletionCallback> callback) = 0;
  virtual std::vector<CefString> GetSupportedSchemes() = 0;
};

#endif  // BROWSER_RUNTIME_CEF_APP_H_
