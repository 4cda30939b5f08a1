// Scene loads of drawings the tools never make: coordinates far beyond any
// view, records the engine cannot build, and what the engine does with them
// afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "canvas/text.h"
#include "core/drawing_engine.h"
#include "common/test_helpers.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

using testing_support::scene;

// Returns what the load's callback was given: "" for success, an error text for a failure, or "not
// run" if the callback has not come by the time loadSceneJSON returns. The callback writes to a
// local by reference, so this helper suits only loads that finish within the call; a load that
// waits for pictures needs its own variable that outlives the wait.
std::string load(EngineFixture& f, const std::string& text) {
  std::string error = "not run";
  f.engine->loadSceneJSON(text, [&](const std::string& e) { error = e; });
  return error;
}

TEST(HugeCoordinates, AScenePastEveryViewLoadsDrawsHitsAndWritesAsStored) {
  EngineFixture f;
  // Spans -1e22 to 1e22 on both axes, so the origin lies at its centre and its edges are far from
  // any view. With a transparent fill, its inside is not meant to take hits.
  const std::string huge =
      R"({"qsId":"hugeAAAA","qsKind":"rect","type":"Rect","originX":"left","originY":"top","left":-1e+22,"top":-1e+22,)"
      R"("width":2e+22,"height":2e+22,"fill":"transparent","stroke":"#f0f0f4","strokeWidth":3})";
  // Same corner as the one above but half the size: its right and bottom edges fall on 0, so its
  // red fill covers only negative coordinates.
  const std::string half =
      R"({"qsId":"halfAAAA","qsKind":"rect","type":"Rect","originX":"left","originY":"top","left":-1e+22,"top":-1e+22,)"
      R"("width":1e+22,"height":1e+22,"fill":"#ff0000","stroke":"#f0f0f4","strokeWidth":3})";
  const std::string small =
      R"({"qsId":"smallAAA","qsKind":"rect","type":"Rect","originX":"left","originY":"top","left":100,"top":100,)"
      R"("width":50,"height":50,"fill":"#00ff00","stroke":"#f0f0f4","strokeWidth":3})";
  // The order here is the stacking order and gives the indexes used below: 0 is the huge one, 1
  // the half one, 2 the small one.
  ASSERT_EQ(load(f, scene(huge + "," + half + "," + small)), "");
  ASSERT_EQ(f.engine->count(), 3);

  // Drawn: every one of them in a view of the origin.
  DisplayList view;
  f.engine->renderScene(view, {0, 0, 1000, 800}, 1);
  EXPECT_GT(view.ops().size(), 3 * 10u);

  // Hit where they are, and only there.
  const CanvasObject* halfObject = f.engine->canvas.objects()[1].get();
  const CanvasObject* smallObject = f.engine->canvas.objects()[2].get();
  // The small square covers 100 to 150, so 125 is inside it; -10 is inside the filled half one;
  // 300 is inside the huge one alone, whose transparent inside gives no hit.
  EXPECT_EQ(f.engine->findHit({125, 125}), smallObject);
  EXPECT_EQ(f.engine->findHit({-10, -10}), halfObject);
  EXPECT_EQ(f.engine->findHit({300, 300}), nullptr);

  // Moved with the select tool, committed and undone.
  f.engine->setTool("select");
  f.drag({125, 125}, {225, 125});
  EXPECT_EQ(smallObject->left, 200);
  f.engine->undo();
  // Looked up again by index, since a pointer taken before an undo need not be the object the
  // scene holds after it.
  EXPECT_EQ(f.engine->canvas.objects()[2]->left, 100);

  // Fitting all zooms out as far as the zoom goes.
  f.engine->fitAll();
  // Content 2e22 wide would need a zoom of around 1e-20 to fit, so the result is the lower limit
  // of the zoom.
  EXPECT_EQ(f.engine->getZoom(), 0.05);
  DisplayList fitted;
  f.engine->renderScene(fitted, {0, 0, 1000, 800}, 1);

  // Written as stored.
  const std::string written = f.engine->serialize();
  for (const char* numbers : {R"("left":-1e+22,"top":-1e+22,"width":2e+22,"height":2e+22)",
                              R"("left":-1e+22,"top":-1e+22,"width":1e+22,"height":1e+22)"}) {
    EXPECT_NE(written.find(numbers), std::string::npos) << numbers;
  }
  // The multiplier is pixels per scene unit: 2e22 units times 240 / 2e22 gives 240 pixels a side.
  // The test platform's picture names its size in its text, which the next line looks for.
  const std::string png = f.engine->renderRegionPng({-1e22, -1e22, 2e22, 2e22}, 240 / 2e22);
  EXPECT_NE(png.find("240x240"), std::string::npos) << png;
}

TEST(HugeCoordinates, PicturesOfHugeRegionsStayWithinThePixelRange) {
  EngineFixture f;
  ASSERT_EQ(load(f, scene(R"({"type":"Rect","left":0,"top":0,"width":10,"height":10})")), "");
  // Each makes a size that no int can take as it is: 1e10 times 1e300 overflows a double to
  // infinity, -1 gives a negative size, and NaN fails every comparison, so a plain clamp can let
  // it through.
  for (double multiplier : {1e300, -1.0, std::nan("")}) {
    f.engine->renderRegionPng({0, 0, 1e10, 1e10}, multiplier);
    ASSERT_FALSE(f.platform->rasters.empty());
    EXPECT_GE(f.platform->rasters.back().width, 0) << multiplier;
    EXPECT_GE(f.platform->rasters.back().height, 0) << multiplier;
  }
}

// A record from a newer version, as the writer of that version wrote it.
constexpr const char* kNewer =
    R"({"type":"Hexagon","qsId":"hexAAAAA","qsKind":"hexagon","left":40,"top":40,"width":200,"height":200,)"
    R"("sides":6,"corner":{"r":4.5,"style":"soft"},"label":"Über ✓"})";
// One that fails alone: a text without its text.
constexpr const char* kBroken = R"({"type":"IText","qsId":"textAAAA","left":10,"top":300,"text":null})";

TEST(KeptRecords, OpenEditAndSaveNeverLoseWhatCouldNotBeShown) {
  EngineFixture f;
  const std::string rect =
      R"({"qsId":"rectAAAA","qsKind":"rect","type":"Rect","originX":"left","originY":"top","left":100,"top":100,)"
      R"("width":50,"height":50,"fill":"#00ff00","stroke":"#f0f0f4","strokeWidth":3})";
  // The two records that cannot be built stand first and last around the rectangle, so the load
  // has to keep places as well as contents.
  ASSERT_EQ(load(f, scene(std::string(kNewer) + "," + rect + "," + kBroken)), "");
  EXPECT_EQ(f.engine->count(), 1);
  EXPECT_EQ(f.engine->unshownCount(), 2);

  // Written at their places, byte for byte, before and after edits.
  auto expectKept = [&](const std::string& written) {
    // The bracket and commas are part of the search: they pin the first record to the start of the
    // array and the other to its end.
    const size_t newer = written.find(std::string("[") + kNewer + ",");
    const size_t broken = written.find(std::string(",") + kBroken + "]");
    EXPECT_NE(newer, std::string::npos) << written;
    EXPECT_NE(broken, std::string::npos) << written;
  };
  expectKept(f.engine->serialize());
  f.engine->setTool("select");
  f.drag({125, 125}, {225, 165});
  // Index 1, not 0: kept records take up places in the object list. The drag moves by 100 across,
  // from 100 to 200.
  EXPECT_EQ(f.engine->canvas.objects()[1]->left, 200);
  expectKept(f.engine->serialize());
  f.engine->undo();
  expectKept(f.engine->serialize());
  f.engine->redo();
  expectKept(f.engine->serialize());

  // Never hit, selected, counted in the drawing's bounds or drawn.
  EXPECT_EQ(f.engine->findHit({100, 100}), nullptr);
  f.engine->canvas.discardActiveObject();
  // The drag starts on empty canvas and its box takes in all three records, yet only the rectangle
  // may be selected.
  f.drag({0, 0}, {400, 400});
  ASSERT_EQ(f.engine->getSelection().size(), 1u);
  EXPECT_EQ(f.engine->getSelection()[0]->props.text(SceneProp::qsId), "rectAAAA");
  f.engine->selectObjects({f.engine->canvas.objects()[0]});
  EXPECT_TRUE(f.engine->getSelection().empty());
  const auto bounds = f.engine->canvas.contentBounds();
  ASSERT_TRUE(bounds);
  // The rectangle's left edge. The kept records, at 40 and 10, would pull it lower if they
  // counted.
  EXPECT_EQ(bounds->left, 200);

  // Loading again from what was written gives the same text.
  const std::string written = f.engine->serialize();
  EngineFixture again;
  ASSERT_EQ(load(again, written), "");
  EXPECT_EQ(again.engine->serialize(), written);
  EXPECT_EQ(again.engine->unshownCount(), 2);
}

TEST(KeptRecords, ASceneOfOnlyRecordsThatCannotBeShownLoadsEmptyAndKeepsThem) {
  EngineFixture f;
  ASSERT_EQ(load(f, scene(kNewer)), "");
  EXPECT_EQ(f.engine->count(), 0);
  EXPECT_EQ(f.engine->unshownCount(), 1);
  f.engine->fitAll();
  // With nothing shown there is nothing to fit, so the zoom stays at 1.
  EXPECT_EQ(f.engine->getZoom(), 1);
  EXPECT_EQ(f.engine->serialize(), scene(kNewer));
  // Clearing the scene is the user's choice: then it goes.
  f.engine->clearScene();
  EXPECT_EQ(f.engine->unshownCount(), 0);
}

TEST(KeptRecords, APictureThatDoesNotDecodeIsKeptAndTheLoadWaitsForIt) {
  EngineFixture f;
  // Decoding is held back until flushPictures, which keeps the load open; hence the callback is
  // checked both before and after it.
  f.platform->deferDecoding = true;
  const std::string picture = R"({"type":"Image","qsId":"picAAAAA","src":"data:image/png;base64,bm90IGEgcGljdHVyZQ==","width":64,"height":48})";
  std::string error = "not run";
  f.engine->loadSceneJSON(scene(picture), [&](const std::string& e) { error = e; });
  EXPECT_EQ(error, "not run");
  f.platform->flushPictures();
  // A picture that fails to decode does not fail the load: it ends with success and the record is
  // kept.
  EXPECT_EQ(error, "");
  EXPECT_EQ(f.engine->unshownCount(), 1);
  EXPECT_EQ(f.engine->serialize(), scene(picture));
}

TEST(LargeTexts, ATextBeyondTheLimitIsKeptAsItWasAndTheRestLoads) {
  EngineFixture f;
  // One byte over the limit, the smallest text that must be kept unbuilt.
  const std::string huge(kMaxTextBytes + 1, 'x');
  const std::string within(1 << 20, 'y');
  const std::string records = R"({"type":"IText","qsId":"hugeText","text":")" + huge + R"("},)" +
                              R"({"type":"IText","qsId":"fineText","text":")" + within + R"("})";
  ASSERT_EQ(load(f, scene(records)), "");
  EXPECT_EQ(f.engine->count(), 1);
  EXPECT_EQ(f.engine->unshownCount(), 1);
  // One unbroken line of 1048576 characters at 0.5 * 40 = 20 units each, 20971520 in all.
  EXPECT_EQ(f.engine->canvas.objects()[1]->width, (1 << 20) * 0.5 * 40);
  // Only the front of the output is compared, which lies in the kept record; the text after it is
  // written from a built element and may gain fields.
  EXPECT_EQ(f.engine->serialize().substr(0, 30 + records.size() / 2), scene(records).substr(0, 30 + records.size() / 2));
}

TEST(SketchRecords, StayPutAwayThroughALoadAndAnUndoAndAreReadBackForAReshape) {
  EngineFixture f;
  // A sketchy rectangle and diamond as another program writes them: no
  // outline version, so the load draws each outline from its record.
  const std::string rect =
      R"({"type":"Path","originX":"left","originY":"top","left":-1.5,"top":-1.5,"fill":"transparent","stroke":"#f0f0f4",)"
      R"("strokeWidth":3,"qsId":"rectAAAA","qsKind":"rect","qsSloppy":{"level":1,"kind":"poly","pts":[{"x":0,"y":0},)"
      R"({"x":80,"y":0},{"x":80,"y":60},{"x":0,"y":60}],"seed":1000},"qsOrigin":{"type":"rect","w":80,"h":60,"r":0},)"
      R"("path":[["M",0,0],["L",80,0],["L",80,60],["L",0,60],["Z"]]})";
  const std::string diamond =
      R"({"type":"Path","originX":"left","originY":"top","left":118.5,"top":-1.5,"fill":"transparent","stroke":"#f0f0f4",)"
      R"("strokeWidth":3,"qsId":"diamondA","qsKind":"diamond","qsSloppy":{"level":1,"kind":"poly","pts":[{"x":40,"y":0},)"
      R"({"x":80,"y":30},{"x":40,"y":60},{"x":0,"y":30}],"seed":1002},"qsOrigin":{"type":"poly","pts":[{"x":40,"y":0},)"
      R"({"x":80,"y":30},{"x":40,"y":60},{"x":0,"y":30}],"rounded":true},"path":[["M",40,0],["L",80,30],["L",40,60],["L",0,30],["Z"]]})";
  ASSERT_EQ(load(f, scene(rect + "," + diamond)), "");
  const auto& objects = f.engine->canvas.objects();
  // Needed before the checks below, as all_of is true for an empty list.
  ASSERT_EQ(objects.size(), 2u);
  const auto allPutAway = [&] {
    return std::all_of(objects.begin(), objects.end(), [](const ObjectPtr& o) { return o->props.anyPacked(); });
  };
  EXPECT_TRUE(allPutAway());
  const std::string loaded = f.engine->serialize();
  // Packing must not show in the output: the record is written out in full while it is still put
  // away.
  EXPECT_NE(loaded.find(R"("qsSloppy":{"level":1,"kind":"poly","pts":[{"x":0,"y":0},{"x":80,"y":0})"), std::string::npos) << loaded;

  f.engine->selectObjects({objects[0]});
  f.engine->nudge(5, 0);
  f.engine->undo();
  EXPECT_TRUE(allPutAway());
  EXPECT_EQ(f.engine->serialize(), loaded);

  // A reshape reads the record back; what is written follows it.
  f.engine->reSloppy(objects[1].get(), 2);
  // The commit makes the reshape an undo step of its own, which the undo below takes back.
  f.engine->commit();
  const std::string reshaped = f.engine->serialize();
  // The level has gone from 1 to 2 while the first point is still the diamond's 40, 0: the reshape
  // works from the stored points.
  EXPECT_NE(reshaped.find(R"("qsSloppy":{"level":2,"kind":"poly","pts":[{"x":40,"y":0})"), std::string::npos) << reshaped;
  EXPECT_NE(reshaped, loaded);
  f.engine->undo();
  EXPECT_EQ(f.engine->serialize(), loaded);
}

}  // namespace
}  // namespace qs
