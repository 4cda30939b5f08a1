#include <gtest/gtest.h>

#include <random>

#include "canvas/group.h"
#include "canvas/image.h"
#include "canvas/rect.h"
#include "core/test_engine.h"
#include "document/element_sets.h"
#include "document/memory_report.h"
#include "document/scene_json.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

constexpr const char* kEmptyScene = R"({"version":"7.4.0","objects":[],"background":"transparent"})";

std::string undoResult(DrawingEngine& e, int step) {
  std::string result = "not finished";
  e.queueHistory(step, [&](const std::string& error) { result = error; });
  return result;
}

// How many undos the history holds, counted by undoing them all and
// redoing them again.
int undoSteps(DrawingEngine& e) {
  int steps = 0;
  while (e.canUndo()) {
    EXPECT_EQ(undoResult(e, -1), "");
    ++steps;
  }
  for (int i = 0; i < steps; ++i) EXPECT_EQ(undoResult(e, +1), "");
  return steps;
}

TEST(History, CommitsUndoAndRedo) {
  EngineFixture f;
  EXPECT_FALSE(f.engine->canUndo());
  EXPECT_FALSE(f.engine->canRedo());
  auto r = f.addRect(0, 0, 50, 50);
  f.engine->commit();
  EXPECT_TRUE(f.engine->canUndo());
  EXPECT_FALSE(f.engine->canRedo());
  EXPECT_EQ(undoSteps(*f.engine), 1);
  // A commit that changes nothing adds nothing.
  f.engine->commit();
  EXPECT_EQ(undoSteps(*f.engine), 1);
  EXPECT_FALSE(f.engine->canRedo());
  EXPECT_EQ(undoResult(*f.engine, -1), "");
  EXPECT_EQ(f.engine->count(), 0);
  EXPECT_TRUE(f.engine->canRedo());
  f.engine->commit();  // no change after the undo: the redo step stays
  EXPECT_TRUE(f.engine->canRedo());
  EXPECT_EQ(undoResult(*f.engine, +1), "");
  EXPECT_EQ(f.engine->count(), 1);
  // Undo, then something new: the redo step is gone.
  undoResult(*f.engine, -1);
  f.addRect(100, 0, 50, 50);
  f.engine->commit();
  EXPECT_FALSE(f.engine->canRedo());
  // At the ends, nothing happens and nobody is told.
  const int before = f.notifications;
  undoResult(*f.engine, +1);
  EXPECT_EQ(f.notifications, before);
}

TEST(History, KeepsAtMost120Snapshots) {
  EngineFixture f;
  for (int i = 0; i < 125; ++i) {
    f.addRect(i * 10.0, 0, 5, 5);
    f.engine->commit();
  }
  for (int i = 0; i < 119; ++i) {
    ASSERT_TRUE(f.engine->canUndo()) << i;
    EXPECT_EQ(undoResult(*f.engine, -1), "");
  }
  EXPECT_EQ(f.engine->count(), 6);  // the empty scene and the first five commits are gone
  EXPECT_FALSE(f.engine->canUndo());
  undoResult(*f.engine, -1);
  EXPECT_EQ(f.engine->count(), 6);
}

TEST(History, TheByteLimitCountsUtf16UnitsAndKeepsTwo) {
  EngineFixture f;
  // 9,000,000 UTF-16 units per snapshot: a name of "é" (2 UTF-8 bytes, one
  // unit) makes the UTF-8 size differ from the counted size.
  auto r = f.addRect(0, 0, 10, 10);
  const size_t overhead = f.engine->serialize().size() - 0;
  auto setName = [&](char c) {
    const size_t units = 9000000 - overhead - 20;
    // Made a pair at a time, without a text per character (this test runs
    // under the sanitizers too).
    const std::string pair = std::string(1, c) + "\xC3\xA9";
    std::string name;
    name.reserve(units / 2 * pair.size() + 1);
    for (size_t i = 0; i + 1 < units; i += 2) name += pair;
    if (units % 2) name += c;
    r->props.set(SceneProp::qsFrameName, Json(name));
  };
  setName('a');
  f.engine->commit();
  auto nameStart = [&] { return f.engine->canvas.objects()[0]->props.text(SceneProp::qsFrameName).substr(0, 1); };
  setName('b');
  f.engine->commit();
  setName('c');
  f.engine->commit();
  // 36 MB counted, never fewer than two: only the step back to "b" is left.
  EXPECT_EQ(undoResult(*f.engine, -1), "");
  EXPECT_EQ(nameStart(), "b");
  EXPECT_FALSE(f.engine->canUndo());
  EXPECT_EQ(utf16Length("a\xC3\xA9\xF0\x9F\x98\x80"), 4u);
}

TEST(History, StepsRunOneAfterAnother) {
  EngineFixture f;
  f.platform->deferDecoding = true;
  const std::string png =
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  f.addRect(0, 0, 5, 5);
  f.engine->commit();
  auto img = std::make_shared<Image>();
  img->src = png;
  f.engine->canvas.add(img);
  f.engine->commit();
  ASSERT_EQ(f.engine->count(), 2);
  ASSERT_TRUE(f.engine->canUndo());
  EXPECT_EQ(undoResult(*f.engine, -1), "");  // nothing to decode: at once
  ASSERT_TRUE(f.engine->canUndo());
  // The redo revives the picture, which decodes later; the undo queued
  // behind it waits.
  std::vector<std::string> order;
  f.engine->redo([&](const std::string&) { order.push_back("redo"); });
  f.engine->undo([&](const std::string&) { order.push_back("undo"); });
  EXPECT_TRUE(order.empty());
  f.platform->flushPictures();
  EXPECT_EQ(order, (std::vector<std::string>{"redo", "undo"}));
  EXPECT_EQ(f.engine->count(), 1);  // back at the rectangle alone
  EXPECT_TRUE(f.engine->canUndo());
  EXPECT_TRUE(f.engine->canRedo());
  // An undo queued behind a load finds the new history at its start.
  f.engine->loadSceneJSON(std::string(kEmptyScene));
  std::string undone = "not run";
  f.engine->undo([&](const std::string& e) { undone = e; });
  EXPECT_EQ(undone, "");
  EXPECT_FALSE(f.engine->canUndo());
  EXPECT_FALSE(f.engine->canRedo());
  EXPECT_EQ(f.engine->count(), 0);
}

TEST(History, UndoKeepsUnchangedElementsAndRestoresChangedOnes) {
  // An edit that was never committed is swept away by the undo as well,
  // whether it told the canvas which element it changed or asked for the
  // whole scene to be drawn again.
  for (const bool told : {false, true}) {
    EngineFixture f;
    auto kept = f.addRect(0, 0, 5, 5);
    auto moved = f.addRect(10, 0, 5, 5);
    f.engine->commit();
    const std::string committed = f.engine->serialize();
    moved->left = 100;
    f.engine->canvas.requestRender();
    f.engine->commit();
    kept->top = 50;
    if (told) {
      InteractiveCanvas::ChangesTold scope(f.engine->canvas);
      f.engine->canvas.elementChanged(*kept);
    } else {
      f.engine->canvas.requestRender();
    }
    undoResult(*f.engine, -1);
    ASSERT_EQ(f.engine->count(), 2) << told;
    EXPECT_EQ(f.engine->canvas.objects()[0]->top, 0) << told;
    EXPECT_EQ(f.engine->canvas.objects()[1]->left, 10) << told;
    EXPECT_EQ(f.engine->serialize(), committed) << told;
  }
}

TEST(History, UndoDoesNothingInTheReadOnlyView) {
  EngineFixture f;
  f.addRect(0, 0, 5, 5);
  f.engine->commit();
  f.engine->setViewOnly(true);
  const int before = f.notifications;
  undoResult(*f.engine, -1);
  EXPECT_EQ(f.engine->count(), 1);
  EXPECT_EQ(f.notifications, before);
  f.engine->setViewOnly(false);
  EXPECT_EQ(undoSteps(*f.engine), 1);
}

TEST(History, AMovedMultiSelectionIsSelectedAgainAfterItsCommit) {
  EngineFixture f;
  auto a = f.addRect(0, 0, 50, 50, "#ff0000");
  auto b = f.addRect(100, 0, 50, 50, "#ff0000");
  f.engine->commit();
  f.engine->selectObjects({a, b});
  const std::string before = f.engine->serialize();
  f.drag({25, 25}, {45, 35});
  EXPECT_EQ(f.engine->getSelection().size(), 2u);
  EXPECT_DOUBLE_EQ(a->left, 20);
  EXPECT_DOUBLE_EQ(b->left, 120);
  // The drag is one step.
  EXPECT_EQ(undoSteps(*f.engine), 2);
  EXPECT_EQ(undoResult(*f.engine, -1), "");
  EXPECT_EQ(f.engine->serialize(), before);
}

TEST(Loading, KeepsTheLastOfSharedIdsAndResetsTheHistory) {
  EngineFixture f;
  f.addRect(0, 0, 5, 5);
  f.engine->commit();
  std::string error = "not run";
  f.engine->loadSceneJSON(std::string(R"({"objects":[{"type":"Rect","qsId":"A","left":1},{"type":"Rect","qsId":"B"},)"
                                      R"({"type":"Rect","qsId":"A","left":3},{"type":"Rect"},{"type":"Rect","qsId":"B","left":5}]})"),
                          [&](const std::string& e) { error = e; });
  EXPECT_EQ(error, "");
  ASSERT_EQ(f.engine->count(), 3);
  EXPECT_EQ(f.engine->canvas.objects()[0]->left, 3);
  EXPECT_FALSE(f.engine->canvas.objects()[1]->props.has(SceneProp::qsId));
  EXPECT_EQ(f.engine->canvas.objects()[2]->left, 5);
  EXPECT_FALSE(f.engine->canUndo());
  EXPECT_FALSE(f.engine->canRedo());
  EXPECT_EQ(f.engine->sceneRevision, 1);
}

TEST(History, AStepKeepsTheLastOfElementsSharingAnId) {
  // Elements given one id by hand, in a step that is undone to: the last
  // of each id stays, in its place among the others, whether the undo
  // keeps the element or reads it again.
  EngineFixture f;
  auto a1 = f.addRect(0, 0, 5, 5);
  auto b1 = f.addRect(10, 0, 5, 5);
  auto loose = f.addRect(20, 0, 5, 5);
  auto a2 = f.addRect(30, 0, 5, 5);
  auto b2 = f.addRect(40, 0, 5, 5);
  a1->props.set(SceneProp::qsId, Json("A"));
  a2->props.set(SceneProp::qsId, Json("A"));
  b1->props.set(SceneProp::qsId, Json("B"));
  b2->props.set(SceneProp::qsId, Json("B"));
  f.engine->canvas.requestRender();
  f.engine->commit();
  b2->left = 90;
  f.engine->canvas.requestRender();
  f.engine->commit();
  ASSERT_EQ(undoResult(*f.engine, -1), "");
  const auto& objects = f.engine->canvas.objects();
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].get(), loose.get());
  EXPECT_EQ(objects[1].get(), a2.get());
  EXPECT_EQ(objects[1]->props.text(SceneProp::qsId), "A");
  EXPECT_EQ(objects[2]->props.text(SceneProp::qsId), "B");
  EXPECT_EQ(objects[2]->left, 40);
}

TEST(Loading, AFailedLoadLeavesTheDrawingAndItsHistory) {
  EngineFixture f;
  f.addRect(0, 0, 5, 5);
  f.engine->commit();
  const std::string before = f.engine->serialize();
  std::string error;
  f.engine->loadSceneJSON(std::string(R"({"objects":{"type":"Rect"}})"), [&](const std::string& e) { error = e; });
  EXPECT_NE(error, "");
  EXPECT_EQ(f.engine->serialize(), before);
  EXPECT_TRUE(f.engine->canUndo());
  EXPECT_EQ(undoResult(*f.engine, -1), "");
  EXPECT_EQ(f.engine->count(), 0);
  for (const char* bad : {"{", R"({"objects":7})", "[]"}) {
    error.clear();
    f.engine->loadSceneJSON(std::string(bad), [&](const std::string& e) { error = e; });
    EXPECT_NE(error, "") << bad;
  }
}

TEST(Loading, ABlankSceneAndClearing) {
  EngineFixture f;
  f.addRect(0, 0, 5, 5);
  f.engine->loadSceneJSON(std::nullopt);
  EXPECT_EQ(f.engine->count(), 0);
  EXPECT_FALSE(f.engine->canUndo());
  EXPECT_FALSE(f.engine->canRedo());
  EXPECT_EQ(f.engine->serialize(), kEmptyScene);
  f.addRect(0, 0, 5, 5);
  f.engine->commit();
  f.engine->setViewOnly(true);
  f.engine->clearScene();
  EXPECT_EQ(f.engine->count(), 1);
  f.engine->setViewOnly(false);
  f.engine->clearScene();
  EXPECT_EQ(f.engine->count(), 0);
  EXPECT_EQ(f.engine->sceneRevision, 2);
  // The clear is one undo step: undo brings the rectangle back, redo
  // clears again.
  ASSERT_TRUE(f.engine->canUndo());
  f.engine->undo();
  EXPECT_EQ(f.engine->count(), 1);
  f.engine->redo();
  EXPECT_EQ(f.engine->count(), 0);
}

TEST(Loading, TheViewportStaysThroughLoadsUndoAndRedo) {
  EngineFixture f;
  f.engine->canvas.setViewportTransform({2, 0, 0, 2, 30, 40});
  f.addRect(0, 0, 5, 5);
  f.engine->commit();
  undoResult(*f.engine, -1);
  undoResult(*f.engine, +1);
  f.engine->loadSceneJSON(std::string(kEmptyScene));
  EXPECT_EQ(f.engine->canvas.viewportTransform(), (Matrix{2, 0, 0, 2, 30, 40}));
}

TEST(Loading, TheCountLeavesOutTheCalloutEditor) {
  EngineFixture f;
  auto editor = f.addRect(0, 0, 5, 5);
  editor->inertKeys.emplace_back("qsCalloutOwner", Json("abc"));
  f.addRect(10, 0, 5, 5);
  EXPECT_EQ(f.engine->count(), 1);
}

// ---------------------------------------------------------------------------
// Element services

TEST(ElementServices, ReplaceObjectKeepsIdFillsFlagsPlaceAndSelection) {
  EngineFixture f;
  auto a = f.addRect(0, 0, 5, 5);
  auto old = f.addRect(10, 0, 5, 5);
  auto c = f.addRect(20, 0, 5, 5);
  old->props.set(SceneProp::qsFillColor, Json("none"));
  old->evented = false;
  f.engine->selectObjects({old});
  auto fresh = std::make_shared<Rect>();
  fresh->props.set(SceneProp::qsFillHatch, Json("brick"));
  f.engine->replaceObject(old.get(), fresh);
  EXPECT_EQ(f.engine->canvas.indexOf(fresh.get()), 1);
  EXPECT_EQ(fresh->props.text(SceneProp::qsId), old->props.text(SceneProp::qsId));
  EXPECT_EQ(fresh->props.text(SceneProp::qsFillColor), "none");
  EXPECT_EQ(fresh->props.text(SceneProp::qsFillHatch), "brick");  // the old one had none
  EXPECT_FALSE(fresh->evented);
  EXPECT_EQ(f.engine->canvas.activeObject(), fresh.get());
  EXPECT_FALSE(f.engine->canUndo());  // no commit ran
  // A removed element swaps nothing.
  auto other = std::make_shared<Rect>();
  f.engine->replaceObject(old.get(), other);
  EXPECT_EQ(f.engine->canvas.indexOf(other.get()), -1);
}

TEST(ElementServices, RemovingTakesLabelsAndWhollyBoundRegionsAndUnbinds) {
  EngineFixture f;
  auto shape = f.addRect(0, 0, 50, 50);
  const std::string id(shape->props.text(SceneProp::qsId));
  auto label = f.addRect(0, 0, 10, 10, "transparent", 0, "text");
  label->props.set(SceneProp::qsLabel, Json::object({{"targetId", Json(id)}, {"fontSize", 16}}));
  auto arrow = f.addRect(100, 0, 10, 10, "transparent", 1, "arrow");
  arrow->props.set(SceneProp::qsEndBind, Json::object({{"id", Json(id)}, {"point", "center"}}));
  auto line1 = f.addRect(200, 0, 10, 10, "transparent", 1, "line");
  auto line2 = f.addRect(300, 0, 10, 10, "transparent", 1, "line");
  auto region = f.addRect(200, 0, 100, 10, "#ff0000", 0, "paint-region");
  region->props.set(SceneProp::qsPaintRegion,
                    Json::object({{"sources", Json::array({Json(std::string(line1->props.text(SceneProp::qsId))),
                                                           Json(std::string(line2->props.text(SceneProp::qsId)))})}}));
  f.engine->removeObjects({shape.get()});
  EXPECT_EQ(f.engine->canvas.indexOf(label.get()), -1);
  EXPECT_NE(f.engine->canvas.indexOf(arrow.get()), -1);
  EXPECT_FALSE(arrow->props.has(SceneProp::qsEndBind));
  // One of the region's two strokes leaves it; both at once take it along.
  EXPECT_EQ(withDependents({line1}, f.engine->canvas.objects()).size(), 1u);
  f.engine->removeObjects({line1.get(), line2.get()});
  EXPECT_EQ(f.engine->canvas.indexOf(region.get()), -1);
}

TEST(ElementSets, DedupeKeepsTheLastOfEachId) {
  const Json scene = parseJson(R"({"objects":[{"qsId":"A","n":1},{"qsId":"B","n":2},{"qsId":"A","n":3},{"n":4},{"qsId":"B","n":5}]})").value;
  EXPECT_EQ(toJsonText(dedupeById(scene)), R"({"objects":[{"qsId":"A","n":3},{"n":4},{"qsId":"B","n":5}]})");
  EXPECT_EQ(toJsonText(dedupeById(Json(3))), "3");
}

TEST(ElementSets, ReassignIdsRewritesWhatPointsInsideTheSet) {
  auto rect = std::make_shared<Rect>();
  rect->props.set(SceneProp::qsId, Json("rect0001"));
  auto label = std::make_shared<Rect>();
  label->props.set(SceneProp::qsId, Json("label001"));
  label->props.set(SceneProp::qsLabel, Json::object({{"targetId", "rect0001"}}));
  auto arrow = std::make_shared<Group>();
  arrow->props.set(SceneProp::qsId, Json("arrow001"));
  arrow->props.set(SceneProp::qsStartBind, Json::object({{"id", "rect0001"}, {"point", "top"}}));
  arrow->props.set(SceneProp::qsEndBind, Json::object({{"id", "outside1"}, {"point", "top"}}));
  auto member = std::make_shared<Rect>();
  arrow->addMembers({member});
  int n = 0;
  const auto map = reassignIds({rect, label, arrow}, [&] { return "new" + std::to_string(n++); });
  const std::string newRect(rect->props.text(SceneProp::qsId));
  EXPECT_EQ(map.at("rect0001"), newRect);
  EXPECT_EQ(label->props.get(SceneProp::qsLabel)->find("targetId")->asString(), newRect);
  EXPECT_EQ(arrow->props.get(SceneProp::qsStartBind)->find("id")->asString(), newRect);
  EXPECT_FALSE(arrow->props.has(SceneProp::qsEndBind));
  EXPECT_TRUE(member->props.has(SceneProp::qsId));  // members without an id get one
}

TEST(ElementSets, FlattenGoesDepthFirst) {
  auto outer = std::make_shared<Group>();
  auto inner = std::make_shared<Group>();
  auto a = std::make_shared<Rect>();
  auto b = std::make_shared<Rect>();
  auto c = std::make_shared<Rect>();
  inner->addMembers({a});
  outer->addMembers({inner, b});
  const auto flat = flattenGroups({outer, c});
  EXPECT_EQ(flat, (std::vector<CanvasObject*>{outer.get(), inner.get(), a.get(), b.get(), c.get()}));
}

// ---------------------------------------------------------------------------
// Region rendering

TEST(RegionRendering, SizesThePictureAndDrawsOnlyWhatBelongs) {
  EngineFixture f;
  f.engine->canvas.setViewportTransform({3, 0, 0, 3, 50, 50});
  auto a = f.addRect(10, 10, 50, 30, "#ff0000");
  auto guide = f.addRect(0, 0, 10, 10, "#00ff00");
  guide->props.set(SceneProp::isGuide, Json(true));
  auto preview = f.addRect(0, 0, 10, 10, "#0000ff");
  preview->excludeFromExport = true;
  auto hidden = f.addRect(0, 0, 10, 10, "#ffff00");
  hidden->visible = false;
  const std::string png = f.engine->renderRegionPng({0, 0, 200, 100}, 2);
  EXPECT_EQ(png, "data:image/png;base64,test-400x200");
  const auto& raster = f.platform->rasters.back();
  std::vector<std::string> colours = raster.strings;
  EXPECT_NE(std::find(colours.begin(), colours.end(), "#ff0000"), colours.end());
  for (const char* absent : {"#00ff00", "#0000ff", "#ffff00"}) {
    EXPECT_EQ(std::find(colours.begin(), colours.end(), absent), colours.end()) << absent;
  }
  // The view is not involved.
  EXPECT_EQ(f.engine->canvas.viewportTransform(), (Matrix{3, 0, 0, 3, 50, 50}));
  EXPECT_EQ(f.engine->renderRegionPng({0, 0, 101, 50}, 1.5), "data:image/png;base64,test-151x75");
  // A filter takes only what it accepts; a background paints under all.
  f.engine->canvas.backgroundColor = "#ffffff";
  f.engine->renderRegionPng({0, 0, 200, 100}, 1, [](const CanvasObject&) { return false; });
  EXPECT_EQ(f.platform->rasters.back().strings, (std::vector<std::string>{"#ffffff"}));
}

TEST(RegionRendering, InStepsGivesTheListOfTheRenderAtOnce) {
  EngineFixture f;
  for (int i = 0; i < 100; ++i) f.addRect(i * 7.0, i * 3.0, 20, 10, i % 3 ? "#ff0000" : "transparent");
  auto guide = f.addRect(0, 0, 10, 10, "#00ff00");
  guide->props.set(SceneProp::isGuide, Json(true));
  f.engine->canvas.backgroundColor = "#ffffff";
  f.engine->renderRegionPng({-5, -5, 800, 400}, 0.5);
  const TestPlatform::Raster atOnce = f.platform->rasters.back();
  f.engine->beginRegionRender({-5, -5, 800, 400}, 0.5);
  int steps = 0;
  int state = 0;
  while ((state = f.engine->stepRegionRender(0)) == 0) ++steps;
  EXPECT_EQ(state, 1);
  EXPECT_GE(steps, 5);  // 100 drawn, 16 between two looks at the clock
  const TestPlatform::Raster stepped = f.platform->rasters.back();
  EXPECT_EQ(stepped.width, atOnce.width);
  EXPECT_EQ(stepped.height, atOnce.height);
  EXPECT_EQ(stepped.ops, atOnce.ops);
  EXPECT_EQ(stepped.strings, atOnce.strings);
  // A change of the scene between two steps drops the render; so does a
  // step with none begun.
  const size_t rasters = f.platform->rasters.size();
  f.engine->beginRegionRender({-5, -5, 800, 400}, 0.5);
  EXPECT_EQ(f.engine->stepRegionRender(0), 0);
  f.addRect(1, 1, 5, 5);
  EXPECT_EQ(f.engine->stepRegionRender(0), -1);
  EXPECT_EQ(f.engine->stepRegionRender(0), -1);
  EXPECT_EQ(f.platform->rasters.size(), rasters);
}

TEST(RegionRendering, AListTakenInPartsIsTheListMadeWhole) {
  EngineFixture f;
  // Lists of a few parts.
  for (int i = 0; i < 6000; ++i) f.addRect((i % 80) * 12.0, (i / 80) * 12.0, 10, 8, i % 3 ? "#ff0000" : "transparent");
  f.engine->canvas.backgroundColor = "#ffffff";
  const Box region{-5, -5, 1000, 950};
  f.engine->renderRegionPng(region, 0.5);
  const TestPlatform::Raster whole = f.platform->rasters.back();
  f.platform->takeRasterParts = true;
  const auto inSteps = [&] {
    f.engine->beginRegionRender(region, 0.5);
    int state = 0;
    while ((state = f.engine->stepRegionRender(0)) == 0) {
    }
    return state;
  };
  for (const bool stepped : {false, true}) {
    SCOPED_TRACE(stepped ? "in steps" : "at once");
    f.platform->partsTaken = 0;
    f.platform->largestPart = 0;
    if (stepped) {
      EXPECT_EQ(inSteps(), 1);
    } else {
      f.engine->renderRegionPng(region, 0.5);
    }
    EXPECT_GE(f.platform->partsTaken, 3);
    // The engine held no more than about a part at a time (a render in
    // steps looks at it every 16 elements).
    EXPECT_LE(f.platform->largestPart, (size_t{1} << 16) + 16 * 64);
    EXPECT_EQ(f.platform->rasters.back().ops, whole.ops);
    EXPECT_EQ(f.platform->rasters.back().strings, whole.strings);
    EXPECT_TRUE(f.platform->heldParts.empty());
  }
  // A render in steps given up after handing parts over lets them go: when
  // the scene changes, when another begins, when it is dropped.
  const auto partway = [&] {
    f.engine->beginRegionRender(region, 0.5);
    while (f.platform->heldParts.empty()) ASSERT_EQ(f.engine->stepRegionRender(0), 0);
  };
  partway();
  f.addRect(1, 1, 5, 5);
  EXPECT_EQ(f.engine->stepRegionRender(0), -1);
  EXPECT_TRUE(f.platform->heldParts.empty());
  partway();
  f.engine->beginRegionRender(region, 0.5);
  EXPECT_TRUE(f.platform->heldParts.empty());
  partway();
  f.engine->dropRegionRender();
  EXPECT_TRUE(f.platform->heldParts.empty());
}

// ---------------------------------------------------------------------------
// Random edits, commits, undos and redos

TEST(History, TheWrittenSceneIsTheCommitsUntilTheSceneChanges) {
  EngineFixture f;
  auto r = f.addRect(0, 0, 50, 50);
  f.engine->commit();
  const SceneSnapshot& committed = f.engine->history.back();
  const SceneSnapshot& written = f.engine->writtenScene();
  // The commit's own records, not written again.
  ASSERT_EQ(written.records.size(), 1u);
  EXPECT_EQ(written.records[0], committed.records[0]);
  std::string text;
  std::vector<uint32_t> ends;
  written.writeText(text, &ends);
  EXPECT_EQ(text, f.engine->serialize());
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(text.substr(0, ends[0]), R"({"version":"7.4.0","objects":[)");
  EXPECT_EQ(text.substr(ends[0], ends[1] - ends[0]), committed.records[0]->text());
  // A change not committed yet is in it once the scene version moves on.
  r->left = 7;
  f.engine->canvas.requestRender();
  EXPECT_EQ(f.engine->writtenScene().text(), f.engine->serialize());
  EXPECT_NE(f.engine->writtenScene().text(), committed.text());
}

TEST(MemoryReport, HistorySharesTheRecordsOfUnchangedElements) {
  EngineFixture f;
  for (int i = 0; i < 200; ++i) f.addRect(i * 20.0, 0, 10, 10);
  f.engine->commit();
  const MemoryReport loaded = memoryReport(*f.engine);
  EXPECT_EQ(loaded.elements, 200u);
  EXPECT_EQ(loaded.records, 200u);
  EXPECT_EQ(loaded.historyRecordBytes, 0u);
  const size_t perRecord = loaded.sceneRecordBytes / 200;
  // Kept packed: smaller than its text, the entry itself included.
  EXPECT_LT(perRecord, f.engine->history.back().records[0]->bytes);
  // Ten moves of one element: ten more records, whatever the scene's size.
  for (int i = 0; i < 10; ++i) {
    f.engine->canvas.objects()[50]->left += 1;
    f.engine->canvas.requestRender();
    f.engine->commit();
  }
  const MemoryReport edited = memoryReport(*f.engine);
  EXPECT_EQ(edited.records, 210u);
  EXPECT_LE(edited.historyRecordBytes, 10 * perRecord + 100);
  EXPECT_EQ(edited.snapshots, 12u);
  EXPECT_GT(edited.gridIndexBytes, 0u);
  // The allocator's own figure, where it gives one (a sanitizer's allocator
  // reports nothing).
  if (edited.allocatedBytes > 0) {
    EXPECT_GE(edited.allocatedBytes, edited.sceneRecordBytes + edited.historyRecordBytes);
  }
  // The report reads as JSON with every figure.
  const JsonParseResult parsed = parseJson(edited.json());
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.value.find("records")->asNumber(), 210);
  EXPECT_NE(parsed.value.find("elementBytes"), nullptr);
}

// A step after a change of one element shares with the step before every
// chunk of records but the changed element's, whether the change was told
// element by element or not; so does the undo that brings it back.
TEST(History, AStepSharesTheChunksOfRecordsItDoesNotChange) {
  for (const bool told : {true, false}) {
    EngineFixture f;
    for (int i = 0; i < 1000; ++i) f.addRect(i * 20.0, 0, 10, 10);
    f.engine->commit();
    const size_t changed = 600;
    if (told) {
      InteractiveCanvas::ChangesTold scope(f.engine->canvas);
      f.engine->canvas.objects()[changed]->left += 5;
      f.engine->canvas.elementChanged(*f.engine->canvas.objects()[changed]);
    } else {
      f.engine->canvas.objects()[changed]->left += 5;
      f.engine->canvas.requestRender();
    }
    f.engine->commit();
    // The blank scene's step, the loaded scene's and the change's.
    ASSERT_EQ(f.engine->history.size(), 3u) << told;
    const RecordList& before = f.engine->history[1].records;
    const RecordList& after = f.engine->history[2].records;
    ASSERT_EQ(after.chunkCount(), 4u) << told;
    for (size_t c = 0; c < after.chunkCount(); ++c) {
      EXPECT_EQ(after.chunk(c) == before.chunk(c), c != changed / RecordList::kChunk) << told << ", chunk " << c;
    }
    EXPECT_NE(after[changed], before[changed]) << told;
    EXPECT_EQ(f.engine->history[2].utf16Units, utf16Length(f.engine->serialize())) << told;
    // The scene as written is the step's own list.
    EXPECT_EQ(f.engine->writtenScene().records.storage(), after.storage()) << told;
    // The report counts the three chunks the steps share once: the scene
    // as written whole, the step before with its own chunk alone, each
    // step's snapshot itself.
    const size_t own = changed / RecordList::kChunk;
    const MemoryReport report = memoryReport(*f.engine);
    EXPECT_EQ(report.historyListBytes,
              f.engine->history[2].listBytes() + before.ownBytes() + before.chunk(own)->bytes() + 3 * sizeof(SceneSnapshot))
        << told;
    f.engine->undo();
    EXPECT_EQ(f.engine->writtenScene().text(), f.engine->history[1].text()) << told;
    EXPECT_EQ(f.engine->writtenScene().records.chunk(0), before.chunk(0)) << told;
  }
}

// After an undo the elements it kept as they were carry the step's records:
// the scene as written next writes again only the records of the elements
// the undo revived, and is the scene as it stands.
TEST(History, AfterAnUndoOnlyTheRevivedElementsAreWrittenAgain) {
  struct Case {
    const char* what;
    std::string scene;
  };
  std::string rects = R"({"version":"7.4.0","objects":[)";
  for (int i = 0; i < 300; ++i) {
    rects += (i ? "," : "") + std::string(R"({"type":"Rect","qsKind":"rect","qsId":"r)") + std::to_string(i) +
             R"(","left":)" + std::to_string(i * 20) + R"(,"top":0,"width":10,"height":10})";
  }
  rects += "]}";
  const Case cases[] = {{"rectangles", rects}, {"every record type", testing_support::fixture("every_record_type.json")}};
  for (const Case& c : cases) {
    EngineFixture f;
    f.engine->loadSceneJSON(c.scene);
    ASSERT_GT(f.engine->canvas.objects().size(), 2u) << c.what;
    const std::string loaded = f.engine->serialize();
    f.engine->canvas.objects()[1]->left += 7;
    f.engine->canvas.requestRender();
    f.engine->commit();
    f.engine->undo();
    const SceneSnapshot& written = f.engine->writtenScene();
    EXPECT_EQ(f.engine->lastSnapshotWrites(), 1u) << c.what;
    EXPECT_EQ(written.text(), f.engine->serialize()) << c.what;
    EXPECT_EQ(written.text(), loaded) << c.what;
    f.engine->redo();
    EXPECT_EQ(f.engine->writtenScene().text(), f.engine->serialize()) << c.what;
    EXPECT_NE(f.engine->writtenScene().text(), loaded) << c.what;
  }
}

TEST(HistoryProperty, UndoingEverythingGivesTheEmptySceneAndWritesAreStable) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 20; ++round) {
    EngineFixture f;
    // The history as the test expects it: the scenes committed and the
    // position of the one shown.
    std::vector<std::string> committed{kEmptyScene};
    size_t at = 0;
    auto recordCommit = [&] {
      const std::string text = f.engine->serialize();
      if (text == committed[at]) return;
      committed.resize(at + 1);
      committed.push_back(text);
      ++at;
    };
    for (int step = 0; step < 60; ++step) {
      const int action = std::uniform_int_distribution<int>(0, 5)(random);
      auto& objects = f.engine->canvas.objects();
      if (action <= 1 || objects.empty()) {
        const double x = std::uniform_real_distribution<double>(-500, 500)(random);
        f.addRect(x, x / 3, 20 + std::abs(x) / 10, 15, action == 0 ? "#ff0000" : "transparent");
        f.engine->commit();
        recordCommit();
      } else if (action == 2) {
        auto& o = *objects[static_cast<size_t>(std::uniform_int_distribution<int>(0, int(objects.size()) - 1)(random))];
        o.left += 0.123456789;
        o.angle = std::fmod(o.angle + 33.3, 360);
        f.engine->canvas.requestRender();
        f.engine->commit();
        recordCommit();
      } else if (action == 3) {
        f.engine->eraseObj(objects.front().get());
        recordCommit();
      } else if (action == 4) {
        undoResult(*f.engine, -1);
        if (at > 0) --at;
      } else {
        undoResult(*f.engine, +1);
        if (at + 1 < committed.size()) ++at;
      }
      // Writing, reading and writing again gives the same text.
      const std::string text = f.engine->serialize();
      EngineFixture other;
      other.engine->loadSceneJSON(text);
      ASSERT_EQ(other.engine->serialize(), text);
      // The canvas shows the scene at the history's position.
      ASSERT_EQ(committed[at], text);
      // The records kept for the autosave are the scene's.
      ASSERT_EQ(f.engine->writtenScene().text(), text);
      ASSERT_EQ(f.engine->canUndo(), at > 0);
      ASSERT_EQ(f.engine->canRedo(), at + 1 < committed.size());
    }
    while (f.engine->canUndo()) ASSERT_EQ(undoResult(*f.engine, -1), "");
    EXPECT_EQ(f.engine->serialize(), kEmptyScene);
  }
}

}  // namespace
}  // namespace qs
