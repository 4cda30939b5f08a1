/*
 * Paints areas enclosed by strokes, and ordinary shapes, then checks the resulting objects, their
 * stacking, the reported colours and the undo steps. Most tests call paintAt directly; the first
 * goes through the bucket tool with a press and a release. The shared square of four strokes is
 * the area to paint, and later changes to those strokes show how a region is reshaped, hidden or
 * removed by the refresh that runs on a move, a commit or a load.
 */
#include <gtest/gtest.h>

#include "canvas/group.h"
#include "canvas/image.h"
#include "canvas/path.h"
#include "canvas/text.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// The caller picks the id, so tests can look a stroke up again with findById.
void addStroke(EngineFixture& f, const std::string& id, const std::vector<Point>& points) {
  f.engine->canvas.add(testing_support::strokePath(id, points));
}

// Four strokes crossing at the corners of the square (0, 0)-(100, 100).
void addSquareOfLines(EngineFixture& f) {
  // Each stroke runs 5 past the corners. The right one can therefore move out by up to 5 and still
  // cross the top and bottom.
  addStroke(f, "top", {{-5, 0}, {105, 0}});
  addStroke(f, "right", {{100, -5}, {100, 105}});
  addStroke(f, "bottom", {{105, 100}, {-5, 100}});
  addStroke(f, "left", {{0, 105}, {0, -5}});
}

// Looks at top-level elements only. The pointers are borrowed from the canvas and last only as
// long as it keeps the objects.
std::vector<CanvasObject*> regions(EngineFixture& f) {
  std::vector<CanvasObject*> out;
  for (const auto& o : f.engine->canvas.objects()) {
    if (o->props.has(SceneProp::qsPaintRegion)) out.push_back(o.get());
  }
  return out;
}

// Sets a solid colour and an opacity that tests can recognise, and logs every colour the engine
// reports.
struct Painting : ::testing::Test {
  EngineFixture f;
  std::vector<std::string> used;
  void SetUp() override {
    f.engine->onColorUsed = [this](const std::string& c) { used.push_back(c); };
    f.engine->style.fill = "#b4a1ed";
    f.engine->style.fillHatch = "solid";
    f.engine->style.opacity = 0.75;
  }
};

TEST_F(Painting, AClickInsideCrossingStrokesMakesARegionUnderThem) {
  // Lies well away from the click; it is there to show at which index the region is inserted.
  auto below = f.addRect(300, 300, 40, 40);
  addSquareOfLines(f);
  // Makes the strokes a step of their own, so that one undo after the click should lead back to
  // exactly this text.
  f.engine->commit();
  const std::string lines = f.engine->serialize();
  f.engine->setTool("bucket");
  f.press({50, 50});
  f.release({50, 50});

  ASSERT_EQ(regions(f).size(), 1u);
  CanvasObject& region = *regions(f)[0];
  EXPECT_EQ(f.engine->canvas.objects()[1].get(), &region);  // under the lowest source, over the rectangle
  EXPECT_EQ(region.type(), ObjectType::Path);
  EXPECT_EQ(region.fillRule, FillRule::EvenOdd);
  EXPECT_TRUE(region.stroke.isNull());
  EXPECT_EQ(region.strokeWidth, 0);
  EXPECT_EQ(region.fill.text, "#b4a1ed");
  EXPECT_EQ(region.opacity, 0.75);
  EXPECT_EQ(region.props.text(SceneProp::qsKind), "paint-region");
  EXPECT_EQ(region.props.text(SceneProp::qsId).size(), 8u);
  EXPECT_EQ(region.props.text(SceneProp::qsFillColor), "#b4a1ed");
  EXPECT_EQ(region.props.text(SceneProp::qsFillHatch), "solid");
  EXPECT_FALSE(region.selectable);
  EXPECT_FALSE(region.evented);
  EXPECT_EQ(region.boundingBox(), (Box{0, 0, 100, 100}));
  const Json& record = *region.props.get(SceneProp::qsPaintRegion);
  EXPECT_EQ(record.find("sources")->asArray().size(), 4u);
  // The seed is the click in the first source's own coordinates.
  const std::string first = record.find("sources")->asArray()[0].asString();
  const Point seed{record.find("seed")->find("x")->asNumber(), record.find("seed")->find("y")->asNumber()};
  // Through the first source's matrix the stored seed must land on the click again.
  EXPECT_EQ(f.engine->findById(first)->sceneMatrix().apply(seed), (Point{50, 50}));

  EXPECT_EQ(used, (std::vector<std::string>{"#b4a1ed"}));
  (void)below;
  // The click is one step.
  f.engine->undo();
  EXPECT_EQ(f.engine->serialize(), lines);
  EXPECT_TRUE(f.engine->canUndo());
}

TEST_F(Painting, AShapeAboveTheStrokesWinsAndOneBelowThemLoses) {
  addSquareOfLines(f);
  // Added after the strokes, so it is on top of them and covers the click.
  auto above = f.addRect(20, 20, 60, 60);
  f.engine->paintAt({50, 50});
  EXPECT_TRUE(regions(f).empty());
  EXPECT_EQ(above->fill.text, "#b4a1ed");
  EXPECT_EQ(above->props.text(SceneProp::qsFillColor), "#b4a1ed");
  EXPECT_EQ(above->props.text(SceneProp::qsFillHatch), "solid");

  f.engine->canvas.remove(above.get());
  // The shared pointer keeps the rectangle alive between leaving the canvas and coming back at the
  // bottom.
  f.engine->canvas.insertAt(0, above);
  // Cleared first, so that a wrong fill would show.
  above->fill = Paint::colour("transparent");
  f.engine->paintAt({50, 50});
  EXPECT_EQ(regions(f).size(), 1u);
  EXPECT_EQ(above->fill.text, "transparent");
}

TEST_F(Painting, TheSameAreaAgainRecoloursItsRegionAndNoHatchRemovesIt) {
  addSquareOfLines(f);
  f.engine->paintAt({50, 50});
  ASSERT_EQ(regions(f).size(), 1u);
  CanvasObject* region = regions(f)[0];
  f.engine->style.fill = "#ff0000";
  f.engine->style.opacity = 1;
  // Another point in the same area: the region is recognised by its strokes, not by the place
  // clicked.
  f.engine->paintAt({60, 60});
  ASSERT_EQ(regions(f).size(), 1u);
  // The same object, so the region was recoloured and not replaced.
  EXPECT_EQ(regions(f)[0], region);
  EXPECT_EQ(region->fill.text, "#ff0000");
  EXPECT_EQ(region->opacity, 1);
  EXPECT_EQ(region->props.text(SceneProp::qsFillColor), "#ff0000");

  used.clear();
  f.engine->style.fill = "none";
  const std::string painted = f.engine->serialize();
  f.engine->paintAt({60, 60});
  EXPECT_TRUE(regions(f).empty());
  // Clearing reports no colour.
  EXPECT_TRUE(used.empty());
  const std::string cleared = f.engine->serialize();
  EXPECT_NE(cleared, painted);
  // Again: nothing left to remove, nothing recorded.
  f.engine->paintAt({60, 60});
  EXPECT_EQ(f.engine->serialize(), cleared);
  // The removal was one step.
  f.engine->undo();
  // This also proves that the second clearing click recorded nothing: otherwise one undo would not
  // bring the painted scene back.
  EXPECT_EQ(f.engine->serialize(), painted);
}

TEST_F(Painting, ARegionFollowsHidesAndGoesWithItsStrokes) {
  addSquareOfLines(f);
  f.engine->paintAt({50, 50});
  CanvasObject* region = regions(f)[0];
  CanvasObject* right = f.engine->findById("right");

  // Moved: reshaped at once, during the move.
  right->left += 3;
  // Refreshes the regions without a commit, as happens during a drag. The stroke is now at x =
  // 103, short of the ends at 105, so the area is still closed.
  f.engine->updateConnectors();
  EXPECT_EQ(region->boundingBox(), (Box{0, 0, 103, 100}));
  EXPECT_TRUE(region->visible);

  // Moved past the ends of the top and bottom: the area opens, the region
  // hides.
  right->left += 10;
  // The stroke has moved 13 in all, to x = 113, beyond the ends at 105.
  f.engine->updateConnectors();
  EXPECT_FALSE(region->visible);
  // Back: shown again.
  right->left -= 13;
  // Back at x = 100. This time the commit does the refresh.
  f.engine->commit();
  EXPECT_TRUE(region->visible);
  EXPECT_EQ(region->boundingBox(), (Box{0, 0, 100, 100}));

  // One source deleted: the region goes in that commit's refresh.
  f.engine->canvas.remove(right);
  f.engine->commit();
  EXPECT_TRUE(regions(f).empty());
}

TEST_F(Painting, DeletingEverySourceTakesTheRegionAlong) {
  addSquareOfLines(f);
  f.engine->paintAt({50, 50});
  std::vector<CanvasObject*> strokes;
  for (const char* id : {"top", "right", "bottom", "left"}) strokes.push_back(f.engine->findById(id));
  f.engine->removeObjects(strokes);
  // Nothing but strokes was asked to go, so an empty canvas means the region went with them.
  EXPECT_EQ(f.engine->canvas.objects().size(), 0u);
}

TEST_F(Painting, ARegionIsRecomputedAfterALoadAndMovesWithItsSeed) {
  addSquareOfLines(f);
  f.engine->paintAt({50, 50});
  // Every stroke moved right by 200 in the stored drawing; the region's
  // stored outline is left behind.
  Json scene = f.engine->sceneObject();
  for (Json& o : scene.find("objects")->asArray()) {
    // The region's own record stays as stored, which leaves its outline at the old place.
    if (o.find("qsPaintRegion")) continue;
    Json* left = o.find("left");
    *left = Json(left->asNumber() + 200);
  }
  // A starting value that no successful load would leave, so the check below also proves that the
  // callback ran.
  std::string error = "not run";
  f.engine->loadSceneJSON(toJsonText(scene), [&](const std::string& e) { error = e; });
  ASSERT_EQ(error, "");
  ASSERT_EQ(regions(f).size(), 1u);
  // The seed moved with its stroke from x = 50 to x = 250, the middle of the shifted square, so
  // the search finds the area there.
  EXPECT_EQ(regions(f)[0]->boundingBox(), (Box{200, 0, 100, 100}));
  EXPECT_FALSE(regions(f)[0]->selectable);
}

TEST_F(Painting, PicturesGetABorderNotesTheirCardAndTextsTheirLetters) {
  auto picture = std::make_shared<Image>();
  picture->width = 80;
  picture->height = 60;
  picture->left = 50;
  picture->top = 50;
  // Thinner than the border a painted picture gets at least, so the width has to rise to 3.
  picture->strokeWidth = 1;
  f.engine->tag(*picture, "image");
  f.engine->canvas.add(picture);
  f.engine->paintAt({50, 50});
  EXPECT_EQ(picture->stroke.text, "#b4a1ed");
  EXPECT_EQ(picture->strokeWidth, 3);
  EXPECT_TRUE(picture->strokeUniform);
  // On a picture the colour is a border, so no fill is recorded.
  EXPECT_FALSE(picture->props.has(SceneProp::qsFillColor));

  auto card = std::make_shared<Rect>();
  card->width = card->height = 100;
  card->fill = Paint::colour("#fff3a0");
  auto words = std::make_shared<IText>();
  words->text = "note";
  auto note = std::make_shared<Group>();
  note->addMembers({card, words});
  // The size is set by hand because a click on a group is tested against its width and height.
  note->width = note->height = 100;
  note->left = 300;
  note->top = 50;
  f.engine->tag(*note, "note");
  f.engine->canvas.add(note);
  f.engine->paintAt({310, 60});
  EXPECT_EQ(card->fill.text, "#b4a1ed");
  // The colour goes to the card inside; the group itself records no fill.
  EXPECT_FALSE(note->props.has(SceneProp::qsFillColor));

  auto text = std::make_shared<IText>();
  text->text = "Hi";
  text->width = 40;
  text->height = 20;
  text->left = 500;
  text->top = 50;
  f.engine->tag(*text, "text");
  f.engine->canvas.add(text);
  f.engine->paintAt({505, 55});
  EXPECT_EQ(text->fill.text, "#b4a1ed");
  EXPECT_EQ(text->props.text(SceneProp::qsFillColor), "#b4a1ed");
  // One report for each of the three clicks.
  EXPECT_EQ(used, (std::vector<std::string>{"#b4a1ed", "#b4a1ed", "#b4a1ed"}));
}

TEST_F(Painting, NoFillClearsAShapeInOneStepAndEmptySpaceChangesNothing) {
  auto r = f.addRect(0, 0, 100, 100, "#00ff00");
  f.engine->commit();
  const std::string drawn = f.engine->serialize();
  // Hits no shape and no enclosed area, so nothing is committed or reported.
  f.engine->paintAt({500, 500});
  EXPECT_EQ(f.engine->serialize(), drawn);
  EXPECT_TRUE(used.empty());

  f.engine->style.fill = "none";
  f.engine->paintAt({50, 50});
  // Clearing turns the fill transparent and records "none" as the colour.
  EXPECT_EQ(r->fill.text, "transparent");
  EXPECT_EQ(r->props.text(SceneProp::qsFillColor), "none");
  EXPECT_TRUE(used.empty());
  // The clearing is one step after the drawing's.
  f.engine->undo();
  EXPECT_EQ(f.engine->serialize(), drawn);
  // The drawing's own step is still there to undo, so clearing did not merge with it.
  EXPECT_TRUE(f.engine->canUndo());
}

TEST_F(Painting, InsideTestsFollowEachShapesOwnOutline) {
  // A rounded rectangle misses its cut corner; an ellipse its box corner.
  auto rounded = f.addRect(0, 0, 100, 100, "transparent", 0);
  rounded->rx = rounded->ry = 30;
  auto oval = f.addEllipse(200, 0, 100, 50);
  // From the centre this is (-47, -47). The corner's arc is centred 20 out each way, leaving 27
  // and 27, about 38 away and so beyond the radius of 30.
  f.engine->paintAt({3, 3});
  // Relative to the radii of 50 and 25 this is 0.94 and 0.88 from the centre; the squares add up
  // to about 1.66, more than 1.
  f.engine->paintAt({203, 3});
  EXPECT_EQ(rounded->fill.text, "transparent");
  EXPECT_EQ(oval->fill.text, "transparent");
  // Now 18 and 18 from the arc's centre, about 25.5 and so within 30.
  f.engine->paintAt({12, 12});
  f.engine->paintAt({250, 25});
  EXPECT_EQ(rounded->fill.text, "#b4a1ed");
  EXPECT_EQ(oval->fill.text, "#b4a1ed");
}

}  // namespace
}  // namespace qs
