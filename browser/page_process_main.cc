// The library the engine loads into every page process (the "cef" folder
// beside the executable): the application's page-process hooks.
#include <webkit2/webkit-web-extension.h>

#include "browser/client_app.h"
#include "browser/runtime/page_process.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  cef_runtime::RunPageProcess(extension, new nim_comp::ClientApp());
}
