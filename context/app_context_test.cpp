// The program's identity, window and icon.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app_context.h"

using namespace qs::context;

TEST(AppContext, IdentityAndWindow) {
  AppContext c = build_context(builtin_assets());
  EXPECT_EQ(c.identity.product_name, "Quilora Sketch");
  EXPECT_EQ(c.identity.version, (Version{1, 0, 0}));
  EXPECT_EQ(c.identity.identifier, "com.hollowquay.quilorasketch");
  EXPECT_EQ(c.package.description, "Quilora Sketch \xE2\x80\x94 a free browser-based drawing tool by Hollowquay.");
  const MainWindowConfig& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Quilora Sketch");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.width, 1440);
  EXPECT_EQ(w.height, 900);
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.center);
  EXPECT_EQ(w.theme, WindowTheme::kDark);
  EXPECT_FALSE(w.incognito);
  EXPECT_TRUE(w.drag_drop_enabled);
  // Addresses are compared: the context must point at the built-in table itself, not at a copy.
  EXPECT_EQ(c.assets, &builtin_assets());
}

TEST(AppContext, TheWindowIconIs32PixelsOfRgba) {
  WindowIcon icon = builtin_window_icon();
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  // 32 × 32 pixels of 4 bytes make 4096.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  int opaque = 0;
  // Alpha is the fourth byte of a pixel, so the walk starts at index 3; it counts the pixels that
  // are not fully transparent.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) opaque += icon.rgba[i] > 0;
  EXPECT_GT(opaque, 100) << "the icon shows something";
}

TEST(AppContext, VersionTexts) {
  EXPECT_EQ(parse_version("1.0.0"), (Version{1, 0, 0}));
  EXPECT_EQ(parse_version("10.20.30"), (Version{10, 20, 30}));
  for (const char* bad : {"", "1", "1.0", "1.0.0.0", "1.0.x", "v1.0.0", "1..0", "1.0.0 "}) {
    EXPECT_THROW(parse_version(bad), std::invalid_argument) << bad;
  }
}
