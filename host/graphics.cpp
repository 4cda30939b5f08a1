/*
 * Scans a folder's entry names for the prefix "renderD" and stops at the first; a folder that
 * cannot be opened has none.
 */
#include "graphics.h"

#include <glib.h>

namespace qs::host {

bool has_render_node(const char* folder) {
  GDir* dir = g_dir_open(folder, 0, nullptr);
  if (dir == nullptr) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    if (g_str_has_prefix(name, "renderD")) {
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

}  // namespace qs::host
