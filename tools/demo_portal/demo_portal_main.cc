// demo_portal [--port N] [--root DIR]
// Serves the portal's pages on 127.0.0.1 until SIGINT or SIGTERM. The root
// defaults to the "demo_portal_site" folder beside the program; port 0 takes
// any free port. The port in use is printed on the first line of output.
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/demo_portal/demo_portal.h"

namespace {

std::string ExecutableDir() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0)
    return "./";
  std::string path(buffer, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1);
}

gboolean Quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

int Usage() {
  std::fprintf(stderr, "usage: demo_portal [--port N] [--root DIR]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = demo_portal::kDefaultPort;
  std::string root = ExecutableDir() + "demo_portal_site";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--port" || arg == "--root") && i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "--root") {
        root = value;
        continue;
      }
      char* end = nullptr;
      long n = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end || n < 0 || n > 65535)
        return Usage();
      port = static_cast<int>(n);
    } else {
      return Usage();
    }
  }
  demo_portal::DemoPortal portal;
  std::string error;
  if (!portal.Start(port, root, &error)) {
    std::fprintf(stderr, "demo_portal: %s\n", error.c_str());
    return 1;
  }
  std::printf("%d\n", portal.port());
  std::fflush(stdout);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGINT, Quit, loop);
  g_unix_signal_add(SIGTERM, Quit, loop);
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  portal.Stop();
  return 0;
}
