// The bare counterpart of the echo page-process library: the same Ping/Pong
// round trips over the engine's own user messages, with no layer of ours.
// RawTest.run(count) plays `count` round trips, then sets the title to
// "done <count>".
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <string>

namespace {

// Page that SendPing targets; each page-created signal overwrites it, so with several pages only
// the newest one gets Pings.
WebKitWebPage* page = nullptr;
// Round trips asked for by the latest RawTest.run call; Pong ends the chain when the next Ping
// would reach this count.
int total = 0;

void SendPing(int n) {
  WebKitUserMessage* m = webkit_user_message_new("Ping", g_variant_new("(is)", n, "run"));
  webkit_web_page_send_message_to_view(page, m, nullptr, nullptr, nullptr);
}

// Exposed as RawTest.run taking one int; it only sends Ping 0, and every later Ping is sent from
// Pong, so the JavaScript call returns before any round trip ends.
JSCValue* Run(int count, gpointer) {
  total = count;
  SendPing(0);
  return nullptr;
}

gboolean Pong(WebKitWebPage* p, WebKitUserMessage* message, gpointer) {
  int n = 0;
  const char* text = nullptr;
  g_variant_get(webkit_user_message_get_parameters(message), "(i&s)", &n, &text);
  // n is the counter carried by the reply: with run(3), Pings 0, 1 and 2 go out and the reply
  // carrying 2 sets the title; run(0) still sends one Ping first.
  if (n + 1 < total) {
    SendPing(n + 1);
    return TRUE;
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(p);
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSCContext* ctx = webkit_frame_get_js_context(frame);
  std::string code = "document.title = 'done " + std::to_string(total) + "'";
  JSCValue* r = jsc_context_evaluate(ctx, code.c_str(), -1);
  g_clear_object(&r);
  g_object_unref(ctx);
  return TRUE;
}

void Cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  // Runs whenever a frame's window object is cleared in the default world, so RawTest is installed
  // afresh on each new document.
  JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* object = jsc_value_new_object(ctx, nullptr, nullptr);
  JSCValue* run = jsc_value_new_function(ctx, "run", G_CALLBACK(Run), nullptr, nullptr,
                                         G_TYPE_NONE, 1, G_TYPE_INT);
  jsc_value_object_set_property(object, "run", run);
  jsc_context_set_value(ctx, "RawTest", object);
  g_object_unref(run);
  g_object_unref(object);
  g_object_unref(ctx);
}

void PageCreated(WebKitWebExtension*, WebKitWebPage* p, gpointer) {
  page = p;
  g_signal_connect(p, "user-message-received", G_CALLBACK(Pong), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(PageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(Cleared),
                   nullptr);
}
