// What the program knows of the machine's graphics before it draws.
#pragma once

namespace qs::host {

// Whether `folder` (the kernel's "/dev/dri") holds a render node of a
// graphics device ("renderD128", …): without one, GL can only be drawn by
// the processor.
bool has_render_node(const char* folder);

}  // namespace qs::host
