/*
 * Serves a folder of per-host static files, plus a few test endpoints, over HTTP on the IPv4
 * loopback, from a thread that runs its own GLib main context. Start creates the context and loop,
 * then blocks until that thread either listens or reports why it could not; Stop queues a quit on
 * the context and joins the thread. Handle runs on the server thread for each request: it records
 * the host and path, answers the redirect, slow and status endpoints, and otherwise maps the
 * request to a file through ResolvePath. The counters sit under a mutex so that other threads can
 * read them.
 */
#include "tools/demo_portal/demo_portal.h"

#include <gio/gio.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <string_view>

namespace demo_portal {

namespace {

// Upper bound for the slow endpoint's delay; larger requests are clamped to it.
constexpr int kMaxSlowMs = 10000;
constexpr std::string_view kSharedPath = "/shared/";

// Let unique_ptr release GLib references instead of freeing memory.
struct ContextDeleter {
  void operator()(GMainContext* c) const { g_main_context_unref(c); }
};
struct LoopDeleter {
  void operator()(GMainLoop* l) const { g_main_loop_unref(l); }
};
struct ObjectDeleter {
  void operator()(gpointer o) const { g_object_unref(o); }
};

std::string Unescape(std::string_view s) {
  // Passing "/" as the illegal characters makes a %2F fail, rather than decode into a separator
  // that ResolvePath would then split on.
  gchar* out = g_uri_unescape_segment(s.data(), s.data() + s.size(), "/");
  if (!out)
    return {};  // An encoded slash or NUL.
  std::string r(out);
  g_free(out);
  return r;
}

const char* ContentType(const std::string& file) {
  static constexpr std::pair<std::string_view, const char*> kTypes[] = {
      {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript"},            {".css", "text/css"},
      {".png", "image/png"},                 {".jpg", "image/jpeg"},
      {".gif", "image/gif"},                 {".txt", "text/plain; charset=utf-8"},
      {".json", "application/json"},        {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},              {".wav", "audio/wav"},
  };
  // Suffix match, first hit wins: "a.min.js" gives text/javascript, and "README" gives
  // application/octet-stream.
  for (const auto& [ext, type] : kTypes) {
    if (file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0)
      return type;
  }
  return "application/octet-stream";
}

std::string QueryValue(GUri* uri, const char* key) {
  const char* query = g_uri_get_query(uri);
  if (!query)
    return {};
  // A key that is absent, or a URI with no query, gives an empty string, which atoi later reads as
  // 0.
  GHashTable* form = soup_form_decode(query);
  const char* v = static_cast<const char*>(g_hash_table_lookup(form, key));
  std::string r = v ? v : "";
  g_hash_table_unref(form);
  return r;
}

void Reply(SoupServerMessage* msg, int status, const char* type, std::string_view body) {
  soup_server_message_set_status(msg, status, nullptr);
  // SOUP_MEMORY_COPY lets callers pass temporaries and string literals as the body.
  soup_server_message_set_response(msg, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

struct SlowReply {
  // Holds a reference on the message, taken in Handle and dropped in FreeSlow.
  SoupServerMessage* msg;
};

gboolean FinishSlow(gpointer data) {
  auto* slow = static_cast<SlowReply*>(data);
  Reply(slow->msg, SOUP_STATUS_OK, "text/html; charset=utf-8",
        "<!doctype html><title>slow</title><p>slow page</p>");
  // Unpausing sends the reply that was just set; G_SOURCE_REMOVE makes the timeout fire only once,
  // after which FreeSlow runs.
  soup_server_message_unpause(slow->msg);
  return G_SOURCE_REMOVE;
}

// Also runs for replies still waiting when the server stops (their source
// goes with the server's context).
void FreeSlow(gpointer data) {
  auto* slow = static_cast<SlowReply*>(data);
  g_object_unref(slow->msg);
  delete slow;
}

}  // namespace

// Members are destroyed in reverse order, so the server goes before the loop, and the loop before
// the context it runs on.
struct DemoPortal::Server {
  std::unique_ptr<GMainContext, ContextDeleter> context;
  std::unique_ptr<GMainLoop, LoopDeleter> loop;
  std::unique_ptr<SoupServer, ObjectDeleter> soup;
};

std::string ResolvePath(const std::string& root, const std::string& host,
                        const std::string& path) {
  // A host with a slash, a backslash or a leading dot is refused, so it cannot name ".." or a path
  // above the root.
  if (host.empty() || host.find_first_of("/\\") != std::string::npos || host[0] == '.')
    return {};
  std::string decoded = Unescape(path);
  // Unescape returns an empty string on an encoded slash, so such paths are refused here too.
  if (decoded.empty() || decoded[0] != '/')
    return {};
  size_t start = 1;
  // Walks each slash-separated segment; "<=" also visits the empty segment after a trailing slash.
  // For "/a/../b" the ".." segment refuses the path, while "//" passes.
  while (start <= decoded.size()) {
    size_t end = decoded.find('/', start);
    if (end == std::string::npos)
      end = decoded.size();
    std::string_view segment(decoded.data() + start, end - start);
    if (segment == ".." || segment == "." || segment.find('\\') != std::string_view::npos)
      return {};
    start = end + 1;
  }
  // What every host's pages share (styles, scripts) lives once, beside the
  // hosts' folders.
  std::string file =
      decoded.starts_with(kSharedPath) ? root + decoded : root + "/" + host + decoded;
  // A folder URL gets its index page: host "x.test" with "/docs/" maps to
  // root/x.test/docs/index.html, while "/shared/s.css" maps to root/shared/s.css for every host.
  if (file.back() == '/')
    file += "index.html";
  return file;
}

namespace {

void Handle(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
            gpointer data) {
  auto* portal = static_cast<DemoPortal*>(data);
  GUri* uri = soup_server_message_get_uri(msg);
  const char* raw_host = g_uri_get_host(uri);
  std::string host = raw_host ? raw_host : "";
  // Lower-casing makes both the counters and the folder lookup ignore the host's case.
  std::transform(host.begin(), host.end(), host.begin(),
                 [](unsigned char c) { return static_cast<char>(g_ascii_tolower(c)); });
  std::string raw_path = g_uri_get_path(uri);
  // Every request is recorded before any check, including refused methods and forbidden paths.
  portal->Record(host, raw_path);

  const char* method = soup_server_message_get_method(msg);
  if (method != SOUP_METHOD_GET && method != SOUP_METHOD_HEAD) {
    Reply(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "text/plain", "method not allowed\n");
    return;
  }
  std::string_view p(path);
  if (p == "/test/redirect") {
    std::string to = QueryValue(uri, "to");
    if (to.empty()) {
      Reply(msg, SOUP_STATUS_BAD_REQUEST, "text/plain", "missing 'to'\n");
      return;
    }
    // Answers 302 Found with the decoded "to" value as the Location.
    soup_server_message_set_redirect(msg, SOUP_STATUS_FOUND, to.c_str());
    return;
  }
  if (p == "/test/slow") {
    // A missing or non-numeric value reads as 0, and the result is clamped to 0..10000: ms=25000
    // waits 10000 and ms=-5 answers at once.
    int ms = std::clamp(std::atoi(QueryValue(uri, "ms").c_str()), 0, kMaxSlowMs);
    // Pausing holds the connection open with no reply until FinishSlow unpauses it.
    soup_server_message_pause(msg);
    auto* slow = new SlowReply{SOUP_SERVER_MESSAGE(g_object_ref(msg))};
    GSource* timeout = g_timeout_source_new(static_cast<guint>(ms));
    g_source_set_callback(timeout, FinishSlow, slow, FreeSlow);
    // The thread default is the server's context, pushed in Start's thread, so the timeout runs on
    // the server loop.
    g_source_attach(timeout, g_main_context_get_thread_default());
    g_source_unref(timeout);
    return;
  }
  if (p == "/test/status") {
    int code = std::atoi(QueryValue(uri, "code").c_str());
    // Values outside 200..599 become 400: "abc" reads as 0 and gets 400, while 302 is sent as is,
    // without a Location.
    if (code < 200 || code > 599)
      code = SOUP_STATUS_BAD_REQUEST;
    Reply(msg, code, "text/html; charset=utf-8", "<!doctype html><title>status</title>");
    return;
  }
  std::string file = ResolvePath(portal->root(), host, raw_path);
  struct stat st;
  gchar* contents = nullptr;
  gsize length = 0;
  // An empty result covers a bad host, a ".." or "." segment, a backslash and an encoded slash.
  if (file.empty()) {
    Reply(msg, SOUP_STATUS_FORBIDDEN, "text/plain", "forbidden\n");
    return;
  }
  // The S_ISREG check makes a folder named without a trailing slash answer 404, not its index
  // page.
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !g_file_get_contents(file.c_str(), &contents, &length, nullptr)) {
    Reply(msg, SOUP_STATUS_NOT_FOUND, "text/html; charset=utf-8",
          "<!doctype html><title>Not found</title><p>Not found</p>");
    return;
  }
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  // The server answers a Range with its part by itself; saying so lets media
  // players seek and loop without fetching the whole file again.
  soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Accept-Ranges",
                               "bytes");
  // SOUP_MEMORY_TAKE hands the buffer to libsoup, so it is not freed here.
  soup_server_message_set_response(msg, ContentType(file), SOUP_MEMORY_TAKE, contents, length);
}

}  // namespace

DemoPortal::DemoPortal() = default;

DemoPortal::~DemoPortal() { Stop(); }

bool DemoPortal::Start(int port, const std::string& root, std::string* error) {
  if (server_) {
    *error = "already started";
    return false;
  }
  struct stat st;
  if (root.empty() || stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "not a folder: " + root;
    return false;
  }
  root_ = root;
  // Trailing slashes are trimmed so that joined paths have a single separator: "/srv/www//"
  // becomes "/srv/www", while "/" stays "/".
  while (root_.size() > 1 && root_.back() == '/')
    root_.pop_back();
  auto server = std::make_unique<Server>();
  server->context.reset(g_main_context_new());
  server->loop.reset(g_main_loop_new(server->context.get(), FALSE));
  std::promise<std::string> started;
  auto result = started.get_future();
  Server* s = server.get();
  // server_ is set before the thread starts, and a failed start resets it.
  server_ = std::move(server);
  // The thread sets `started` once on each path and does not touch it afterwards, because Start's
  // frame may be gone by then.
  thread_ = std::thread([this, s, port, &started] {
    // Pushing the context makes the server's sources, and the slow replies' timeouts, attach to
    // this thread's loop.
    g_main_context_push_thread_default(s->context.get());
    s->soup.reset(soup_server_new("server-header", "duskmere-demo-portal", nullptr));
    soup_server_add_handler(s->soup.get(), nullptr, Handle, this, nullptr);
    GError* err = nullptr;
    // Loopback only: the portal is for this machine.
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, static_cast<guint16>(port));
    g_object_unref(loopback);
    bool ok = soup_server_listen(s->soup.get(), address, SoupServerListenOptions(0), &err);
    g_object_unref(address);
    if (!ok) {
      started.set_value(err ? err->message : "listen failed");
      g_clear_error(&err);
      s->soup.reset();
      g_main_context_pop_thread_default(s->context.get());
      return;
    }
    GSList* uris = soup_server_get_uris(s->soup.get());
    // Reading the port back from the bound URI gives the real port when the caller asked for 0.
    port_ = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : port;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    started.set_value({});
    g_main_loop_run(s->loop.get());
    soup_server_disconnect(s->soup.get());
    s->soup.reset();
    // Let pending sources (slow replies) go.
    while (g_main_context_iteration(s->context.get(), FALSE)) {
    }
    g_main_context_pop_thread_default(s->context.get());
  });
  // Blocks until the thread has either listened or given up.
  std::string failure = result.get();
  if (!failure.empty()) {
    // A failed thread has already returned, so this join does not wait.
    thread_.join();
    server_.reset();
    *error = failure;
    return false;
  }
  return true;
}

void DemoPortal::Stop() {
  if (!server_)
    return;
  // Quit from inside the loop: a quit that came before the thread reached
  // g_main_loop_run would be forgotten and the join would wait for good.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(
      quit,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      server_->loop.get(), nullptr);
  g_source_attach(quit, server_->context.get());
  g_source_unref(quit);
  // After the join, resetting server_ unrefs the loop and then the context, which frees any slow
  // replies still waiting.
  thread_.join();
  server_.reset();
}

void DemoPortal::Record(const std::string& host, const std::string& path) {
  // Called on the server thread while RequestCount and LastPath may run on others.
  std::lock_guard lock(mutex_);
  ++counts_[host];
  last_path_[host] = path;
}

int DemoPortal::RequestCount(const std::string& host) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(host);
  // A host that was never seen counts 0; a second request for "a.test" makes it 2.
  return it == counts_.end() ? 0 : it->second;
}

std::string DemoPortal::LastPath(const std::string& host) const {
  std::lock_guard lock(mutex_);
  auto it = last_path_.find(host);
  return it == last_path_.end() ? std::string() : it->second;
}

}  // namespace demo_portal
