// The bare program the client is measured against: WebKitGTK and nothing of
// ours. It loads the login page in a hidden window named "bare" with the size
// of the client's login page, shows it once the load has finished (as the
// client shows its login window), and opens a link that enters a server
// ("m=game") in a new maximised window with a view of its own, hiding the
// first (as the client opens its game window).
//   shell_bench_bare LOGIN_URL DATA_DIR
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The client's login page: its window less the toolbar and the frame.
constexpr int kPageWidth = 598;
constexpr int kPageHeight = 358;

WebKitWebContext* context = nullptr;
GtkWidget* login_window = nullptr;

void OpenGame(const std::string& uri) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare game");
  GdkRectangle area{0, 0, 1024, 768};
  GdkDisplay* display = gdk_display_get_default();
  if (GdkMonitor* monitor = gdk_display_get_primary_monitor(display)
                                ? gdk_display_get_primary_monitor(display)
                                : gdk_display_get_monitor(display, 0))
    gdk_monitor_get_workarea(monitor, &area);
  gtk_window_set_default_size(GTK_WINDOW(window), area.width, area.height);
  gtk_window_maximize(GTK_WINDOW(window));
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.c_str());
  gtk_widget_show_all(window);
  gtk_widget_hide(login_window);
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (!uri || !std::strstr(uri, "m=game"))
    return FALSE;
  const std::string copy = uri;
  webkit_policy_decision_ignore(decision);
  OpenGame(copy);
  return TRUE;
}

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED && !gtk_widget_get_visible(login_window))
    gtk_widget_show(login_window);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: shell_bench_bare LOGIN_URL DATA_DIR\n");
    return 2;
  }
  gtk_init(nullptr, nullptr);
  const std::string dir = argv[2];
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (dir + "/data").c_str(), "base-cache-directory",
      (dir + "/cache").c_str(), nullptr);
  context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  login_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(login_window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(login_window), kPageWidth, kPageHeight);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(login_window), view);
  gtk_widget_show(view);
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  g_signal_connect(login_window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return 0;
}
