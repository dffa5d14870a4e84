// Browser-process state of the runtime layer, shared by its implementation
// files. Everything here lives on the runtime's UI thread unless noted.
#ifndef BROWSER_RUNTIME_RUNTIME_INTERNAL_H_
#define BROWSER_RUNTIME_RUNTIME_INTERNAL_H_

#include <functional>
#include <string>

#include "browser/runtime/cef_app.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace cef_runtime {

// Runs `task` on the runtime's UI thread after `delay_ms`; any thread. False
// when the runtime does not run.
bool PostToRuntime(std::function<void()> task, int64_t delay_ms = 0);
WebKitWebContext* RuntimeWebContext();
// Appends a line to the runtime's log file; any thread.
void Log(const std::string& line);

// Browsers, on the runtime thread.
void CreateBrowserNow(const CefWindowInfo& info, CefRefPtr<CefClient> client,
                      const std::string& url);
// Makes the view the first browser will take, unless one exists.
void PrepareSpareView();
// Also lets a spare view go.
void CloseAllBrowsersNow();
int OpenBrowserCount();

}  // namespace cef_runtime

#endif  // BROWSER_RUNTIME_RUNTIME_INTERNAL_H_
