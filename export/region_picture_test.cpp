#include "export/region_picture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "canvas/text.h"
#include "export/test_scene.h"

namespace qs {
namespace {

using export_testing::readRecords;

bool hasString(const RegionPicture& p, const std::string& s) {
  const auto& strings = p.list.strings();
  return std::find(strings.begin(), strings.end(), s) != strings.end();
}

TEST(RegionPicture, SizePaperAndElementsTouchingTheRegion) {
  TestPlatform platform;
  const auto objects = readRecords(
      R"({"type":"Rect","originX":"left","originY":"top","left":0,"top":0,"width":50,"height":20,"fill":"#123456","strokeWidth":0},)"
      R"({"type":"Rect","originX":"left","originY":"top","left":500,"top":500,"width":50,"height":20,"fill":"#654321","strokeWidth":0},)"
      R"({"type":"Rect","originX":"left","originY":"top","left":5,"top":5,"width":5,"height":5,"fill":"#abcdef","visible":false})",
      platform);
  const RegionPicture p = regionPicture(objects, {{-14, -4, 100.5, 50.7}, 2, "#ffffff", false, 800, 600});
  EXPECT_EQ(p.width, 201);
  EXPECT_EQ(p.height, 101);
  EXPECT_TRUE(hasString(p, "#ffffff"));
  EXPECT_TRUE(hasString(p, "#123456"));
  EXPECT_FALSE(hasString(p, "#654321"));  // far outside the region
  EXPECT_FALSE(hasString(p, "#abcdef"));  // hidden
  // Without paper nothing is painted under the elements; an empty region
  // takes the canvas's size.
  const RegionPicture bare = regionPicture(objects, {{0, 0, 0, 0}, 1, "transparent", false, 800, 600});
  EXPECT_EQ(bare.width, 800);
  EXPECT_EQ(bare.height, 600);
  EXPECT_FALSE(hasString(bare, "transparent"));
}

TEST(RegionPicture, FramesLeftOutOnRequest) {
  TestPlatform platform;
  const auto objects = readRecords(
      R"({"type":"Rect","qsKind":"frame","originX":"left","originY":"top","left":0,"top":0,"width":100,"height":100,"fill":"transparent","stroke":"#0000ff"},)"
      R"({"type":"Rect","originX":"left","originY":"top","left":10,"top":10,"width":20,"height":20,"fill":"#ff0000"})",
      platform);
  EXPECT_TRUE(hasString(regionPicture(objects, {{0, 0, 100, 100}, 1, "", false, 0, 0}), "#0000ff"));
  const RegionPicture without = regionPicture(objects, {{0, 0, 100, 100}, 1, "", true, 0, 0});
  EXPECT_FALSE(hasString(without, "#0000ff"));
  EXPECT_TRUE(hasString(without, "#ff0000"));
}

TEST(RegionPicture, InkIsDrawnToReadOnTheBackgroundAndTheDrawingKeepsItsColours) {
  TestPlatform platform;
  auto objects = readRecords(
      R"({"type":"Rect","left":0,"top":0,"width":10,"height":10,"fill":"#ffffff","stroke":"#e8e8f0"},)"
      R"({"type":"Rect","left":0,"top":0,"width":10,"height":10,"fill":"none","stroke":"#ffd0d0"},)"
      R"J({"type":"Textbox","left":60,"top":60,"width":80,"text":"ab","fill":"rgba(240,240,240,0.5)","styles":[{"start":0,"end":1,"style":{"fill":"#fefefe","fontSize":20}}]})J",
      platform);
  ASSERT_EQ(objects.size(), 3u);
  const RegionPicture white = regionPicture(objects, {{0, 0, 100, 100}, 1, "#ffffff", false, 0, 0});
  EXPECT_TRUE(hasString(white, "#24242b"));
  EXPECT_FALSE(hasString(white, "#e8e8f0"));
  EXPECT_FALSE(hasString(white, "#fefefe"));
  EXPECT_FALSE(hasString(white, "rgba(240,240,240,0.5)"));
  EXPECT_TRUE(hasString(white, "#ffffff"));  // a white shape stays white
  EXPECT_TRUE(hasString(white, "#ffd0d0"));  // spread 47: not neutral
  // The same drawing on its dark paper draws its pale ink as it is (the
  // text stands on the paper, away from the white shape), and reading it
  // for a picture changed nothing of it.
  const RegionPicture dark = regionPicture(objects, {{0, 0, 100, 100}, 1, "#000000", false, 0, 0});
  EXPECT_TRUE(hasString(dark, "#e8e8f0"));
  EXPECT_FALSE(hasString(dark, "#24242b"));
  EXPECT_EQ(objects[0]->stroke.text, "#e8e8f0");
  EXPECT_EQ(static_cast<const Text&>(*objects[2]).styles[0].style.find("fill")->asString(), "#fefefe");
  // With no background of its own the region takes the ink of the paper.
  EXPECT_TRUE(hasString(regionPicture(objects, {{0, 0, 100, 100}, 1, "transparent", false, 0, 0}, "#ffffff"), "#24242b"));
}

}  // namespace
}  // namespace qs
