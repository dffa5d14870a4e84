// The page process's side of the runtime layer: the engine loads the library
// built from page_process_main.cc into every page process, which hands its
// application object here. Everything runs on the page process's main thread.
#ifndef BROWSER_RUNTIME_PAGE_PROCESS_H_
#define BROWSER_RUNTIME_PAGE_PROCESS_H_

#include "browser/runtime/cef_app.h"

typedef struct _WebKitWebExtension WebKitWebExtension;

namespace cef_runtime {

// Wires the render-process hooks of `app` to the engine's page events.
void RunPageProcess(WebKitWebExtension* extension, CefRefPtr<CefApp> app);

}  // namespace cef_runtime

#endif  // BROWSER_RUNTIME_PAGE_PROCESS_H_
