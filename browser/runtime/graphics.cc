#include "browser/runtime/graphics.h"

#include <dirent.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace cef_runtime {

bool OnlySoftwareGraphics(const std::string& dri_dir, const char* always_software) {
  if (always_software) {
    for (const char* yes : {"1", "true", "yes", "y"}) {
      if (strcasecmp(always_software, yes) == 0)
        return true;
    }
  }
  DIR* dir = opendir(dri_dir.c_str());
  if (!dir)
    return true;
  bool render_node = false;
  while (const dirent* entry = readdir(dir)) {
    if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
      render_node = true;
      break;
    }
  }
  closedir(dir);
  return !render_node;
}

void ChooseCompositingMode(const std::string& dri_dir) {
  // Composited pages drawn by a software GL cost more processor time at every
  // frame, and some 35 MiB, than the engine's direct painting, which draws
  // WebGL and 3D transforms as well.
  if (std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE") ||
      std::getenv("WEBKIT_FORCE_COMPOSITING_MODE"))
    return;
  if (OnlySoftwareGraphics(dri_dir, std::getenv("LIBGL_ALWAYS_SOFTWARE")))
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
}

}  // namespace cef_runtime
