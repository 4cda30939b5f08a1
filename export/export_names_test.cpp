/*
 * Fixes the rules for file names, bounds, frame order and picture sizes with small inputs and
 * exact results. Elements are read from JSON records through readRecords, while names and sizes
 * are passed in directly. Several cases sit exactly on a limit or just past it, so a limit that
 * moves fails here.
 */
#include "export/export_names.h"

#include <gtest/gtest.h>

#include <cmath>

#include "export/test_scene.h"

namespace qs {
namespace {

using export_testing::readRecords;

TEST(ExportNames, FrameEntriesAreOneSafeComponent) {
  // The slash and the two bytes of the umlaut form one run and give one "_". The literal is split
  // because the hex escape would otherwise take in the "b" that follows.
  EXPECT_EQ(frameFileName("Q3 plan", "Intro/\xC3\x9C" "berblick"), "Q3 plan-Intro_berblick.png");
  EXPECT_EQ(frameFileName("Q3 plan", "Frame"), "Q3 plan-Frame.png");
  struct Row {
    const char* base;
    const char* frame;
    const char* entry;
  };
  // In the first row "..-.." loses the dots at both ends and leaves "-". In the second the dots
  // stand inside the name and stay, but the slashes between them become "_".
  const Row rows[] = {
      {"..", "..", "-.png"},                       // no parent folder
      {"a", "../../etc/passwd", "a-.._.._etc_passwd.png"},
      {"a", "b\\c\r\nd\x01", "a-b_c_d_.png"},
      {"", "", "-.png"},
      {"...", "  ", "-.png"},
  };
  for (const Row& r : rows) EXPECT_EQ(frameFileName(r.base, r.frame), r.entry) << r.frame;
  for (const Row& r : rows) {
    const std::string name = frameFileName(r.base, r.frame);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find('\\'), std::string::npos);
    EXPECT_NE(name.substr(0, 3), "../");
  }
  EXPECT_EQ(safeFileComponent("...", "Frame"), "Frame");
  EXPECT_EQ(safeFileComponent("CON", "x"), "_CON");
  EXPECT_EQ(safeFileComponent("lpt1.txt", "x"), "_lpt1.txt");
  EXPECT_EQ(safeFileComponent(std::string(500, 'x'), "x").size(), kMaxNameBytes);
}

TEST(ExportNames, RepeatedNamesAllGetEntries) {
  // For "A.png" the number 2 is held by the fourth entry, so it gets 3. The next "a.png" finds 2
  // held and 3 used, and gets 4. The fourth entry keeps its plain name.
  const auto names = uniqueNames({"a.png", "A.png", "a.png", "a (2).png", "b"});
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "A (3).png", "a (4).png", "a (2).png", "b"}));
}

TEST(ExportNames, BoundsOfTheDrawingAndTheSelection) {
  TestPlatform platform;
  const auto objects = readRecords(
      R"({"type":"Rect","originX":"left","originY":"top","left":10,"top":20,"width":99,"height":49,"strokeWidth":1},)"
      R"({"type":"Rect","originX":"left","originY":"top","left":1000,"top":20,"width":99,"height":49,"visible":false},)"
      R"({"type":"Rect","originX":"left","originY":"top","left":-900,"top":20,"width":9,"height":9,"_isGuide":true})",
      platform);
  // The stroke makes the first box 100 by 50 at (10, 20), and 24 more on each side gives these
  // numbers. The hidden element and the guide would stretch the box to x 1000 and -900 if they
  // counted.
  EXPECT_EQ(drawingBounds(objects, 800, 600), (Box{-14, -4, 148, 98}));
  EXPECT_EQ(*selectionBounds({objects[0].get()}), (Box{-2, 8, 124, 74}));
  EXPECT_FALSE(selectionBounds({}));
  EXPECT_EQ(drawingBounds({}, 800, 600), (Box{0, 0, 800, 600}));
}

// Both frames with index 2 keep their order in the list, the empty name becomes "Frame", and the
// frame inside the group is not listed.
TEST(ExportNames, FramesInSlideOrder) {
  TestPlatform platform;
  const auto objects = readRecords(
      R"({"type":"Rect","qsKind":"frame","qsFrameName":"two","qsFrameIndex":2,"left":0,"top":0,"width":10,"height":10},)"
      R"({"type":"Rect","qsKind":"frame","qsFrameName":"","qsFrameIndex":1,"left":0,"top":0,"width":10,"height":10},)"
      R"({"type":"Rect","qsKind":"frame","qsFrameName":"three","qsFrameIndex":3,"left":0,"top":0,"width":10,"height":10},)"
      R"({"type":"Rect","qsKind":"frame","qsFrameName":"also two","qsFrameIndex":2,"left":0,"top":0,"width":10,"height":10},)"
      R"({"type":"Group","left":0,"top":0,"width":10,"height":10,"objects":[{"type":"Rect","qsKind":"frame","left":0,"top":0,"width":10,"height":10}]})",
      platform);
  std::vector<std::string> names;
  for (const auto& f : listFrames(objects)) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Frame", "two", "also two", "three"}));
}

TEST(ExportNames, PicturesTooLargeOrTooSmallAreRefused) {
  // 16384 * 4096 is exactly the 67,108,864 pixels allowed. Below, 16385 fails on the side alone,
  // while 10000 by 10000 passes both sides but has too many pixels.
  EXPECT_EQ(rasterSizeProblem(16384, 4096), "");
  EXPECT_EQ(rasterSizeProblem(16385, 10), kRasterTooLarge);
  EXPECT_EQ(rasterSizeProblem(10000, 10000), kRasterTooLarge);
  EXPECT_EQ(rasterSizeProblem(0.5, 10), kRasterTooSmall);
  EXPECT_EQ(rasterSizeProblem(NAN, 10), kRasterTooSmall);
}

}  // namespace
}  // namespace qs
