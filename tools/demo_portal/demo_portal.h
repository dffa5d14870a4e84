// The bundled demo portal: a small HTTP server on the loopback interface that
// serves the portal's three hosts from folders named after them under its root
// ("www.portal.localhost/index.html"), what their pages share from "shared/"
// under the root (as "/shared/..." on every host), plus a few routes under
// "/test/" that browser tests need (redirects, slow replies). Byte ranges are
// served for every file.
//
// The server runs its own GLib main context on a thread of its own; every
// public call may come from any thread.
#ifndef TOOLS_DEMO_PORTAL_DEMO_PORTAL_H_
#define TOOLS_DEMO_PORTAL_DEMO_PORTAL_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace demo_portal {

inline constexpr int kDefaultPort = 18080;

class DemoPortal {
 public:
  DemoPortal();
  ~DemoPortal();  // Stops.
  DemoPortal(const DemoPortal&) = delete;
  DemoPortal& operator=(const DemoPortal&) = delete;

  // Listens on 127.0.0.1:`port` (0: any free port) and serves files under
  // `root`. False, with `error` set, when the root is no folder or the port is
  // taken.
  bool Start(int port, const std::string& root, std::string* error);
  // Ends the server thread after the requests in progress; idempotent.
  void Stop();

  int port() const { return port_; }
  // Requests seen for `host` (without port), whatever their answer.
  int RequestCount(const std::string& host) const;
  // The path of the last request for `host`.
  std::string LastPath(const std::string& host) const;

  // Called on the server thread for every request.
  void Record(const std::string& host, const std::string& path);
  const std::string& root() const { return root_; }

 private:
  struct Server;
  std::unique_ptr<Server> server_;
  std::thread thread_;
  std::string root_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, int> counts_;
  std::map<std::string, std::string> last_path_;
};

// The file `path` (URL path, still percent-encoded) asks for under `root` for
// `host` (a path under "/shared/" names the same file for every host); empty
// when the path would leave the host's folder (".." segments, encoded slashes
// or NUL) or the host is no plain name.
std::string ResolvePath(const std::string& root, const std::string& host,
                        const std::string& path);

}  // namespace demo_portal

#endif  // TOOLS_DEMO_PORTAL_DEMO_PORTAL_H_
