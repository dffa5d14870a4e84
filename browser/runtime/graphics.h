// How the engine draws pages on this machine.
#ifndef BROWSER_RUNTIME_GRAPHICS_H_
#define BROWSER_RUNTIME_GRAPHICS_H_

#include <string>

namespace cef_runtime {

// True when rendering could only run on the processor: no render node in
// `dri_dir`, or software rendering asked for (`always_software`, the GL
// library's LIBGL_ALWAYS_SOFTWARE, may be null).
bool OnlySoftwareGraphics(const std::string& dri_dir, const char* always_software);

// Switches the engine's composited rendering off where only software
// rendering exists, unless the player's environment already chose. Before
// the engine starts and before other threads read the environment.
void ChooseCompositingMode(const std::string& dri_dir = "/dev/dri");

}  // namespace cef_runtime

#endif  // BROWSER_RUNTIME_GRAPHICS_H_
