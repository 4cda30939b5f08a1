// The machine's graphics as the program reads them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "graphics.h"

namespace fs = std::filesystem;
using namespace qs::host;

TEST(Graphics, ARenderNodeIsADevicesRenderNodeInTheFolder) {
  const fs::path dir = fs::temp_directory_path() / ("qs-dri-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  EXPECT_FALSE(has_render_node((dir / "missing").c_str())) << "no folder: no device";
  EXPECT_FALSE(has_render_node(dir.c_str())) << "an empty folder";
  // The name decides: "card0" is an entry of the folder but does not begin with "renderD".
  std::ofstream(dir / "card0") << "";
  EXPECT_FALSE(has_render_node(dir.c_str())) << "a card without its render node";
  // An empty ordinary file will do, since has_render_node reads names and does not open the
  // entries.
  std::ofstream(dir / "renderD128") << "";
  EXPECT_TRUE(has_render_node(dir.c_str()));
  fs::remove_all(dir);
}
