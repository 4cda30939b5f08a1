/*
 * Checks diagram shapes through the engine: drawn by dragging or loaded from scene text, then
 * changed by options, scaling, commit or undo. Expectations read the stored qsDiagram record or
 * compare path commands with a reference outline built in the test. Each test has its own fixture.
 * An option change replaces the element, so ids and seeds are copied beforehand and the element is
 * fetched from the canvas again.
 */
#include <gtest/gtest.h>

#include "canvas/path.h"
#include "common/geometry_helpers.h"
#include "common/test_helpers.h"
#include "core/test_engine.h"
#include "ink/diagram_outlines.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// Dereferences without a check, so it suits only elements that carry a diagram record.
const Json& diagram(const CanvasObject& o) { return *o.props.get(SceneProp::qsDiagram); }
using testing_support::num;

// Draws with real pointer input and returns the topmost element. The reference lasts only while
// that object exists, and the tool and sloppiness stay set afterwards.
CanvasObject& drawn(EngineFixture& f, const char* tool, Point from, Point to, int level = 0) {
  f.engine->style.sloppiness = level;
  f.engine->setTool(tool);
  f.drag(from, to);
  EXPECT_FALSE(f.engine->canvas.objects().empty());
  return *f.engine->canvas.objects().back();
}

void load(EngineFixture& f, const std::string& records) {
  // Success reports an empty error, so this starting text makes the check fail if the callback
  // never runs.
  std::string error = "not run";
  f.engine->loadSceneJSON(R"({"version":"7.4.0","objects":[)" + records + R"(],"background":"transparent"})",
                          [&](const std::string& e) { error = e; });
  ASSERT_EQ(error, "");
}

TEST(DiagramShapes, ARibbonIsNeverNarrowerThanTall) {
  EngineFixture f;
  // Dragged 40 wide and 100 tall, so the width has to be raised to 100.
  CanvasObject& ribbon = drawn(f, "ribbon", {0, 0}, {40, 100});
  EXPECT_EQ(ribbon.props.text(SceneProp::qsKind), "ribbon");
  EXPECT_EQ(num(diagram(ribbon), "w"), 100);
  EXPECT_EQ(num(diagram(ribbon), "h"), 100);
  EXPECT_EQ(num(diagram(ribbon), "ribbonVersion"), 1);
  EXPECT_EQ(diagram(ribbon).find("options")->find("variant")->asString(), "ribbon");
  EXPECT_EQ(ribbon.props.get(SceneProp::qsPoly)->asArray().size(), diagramOutline(100, 100, f.engine->style.diagram).size());
  // Written as a number rather than kInkVersion, so a change of ink version shows up here.
  EXPECT_EQ(ribbon.props.get(SceneProp::qsInkVersion)->asNumber(), 4);
}

TEST(DiagramShapes, AScaledRibbonIsRebuiltAtItsNewSizeOnCommit) {
  struct Case {
    double scaleX;
    double w;
  };
  // From 200 by 60: 0.5 gives 100, 0.2 gives 40 which is raised to the height of 60, and 1.5 gives
  // 300.
  for (const Case c : {Case{0.5, 100}, Case{0.2, 60}, Case{1.5, 300}}) {
    EngineFixture f;
    CanvasObject& ribbon = drawn(f, "ribbon", {0, 0}, {200, 60});
    const double seed = num(diagram(ribbon), "seed");
    ribbon.scaleX = c.scaleX;
    // Taken after scaling, because the rebuild keeps the centre of the scaled ribbon. The
    // reference stays usable since the commit rebuilds it in place.
    const Point centre = ribbon.centerPoint();
    f.engine->commit();
    EXPECT_EQ(num(diagram(ribbon), "w"), c.w) << c.scaleX;
    EXPECT_EQ(num(diagram(ribbon), "h"), 60) << c.scaleX;
    EXPECT_EQ(num(diagram(ribbon), "seed"), seed);
    EXPECT_EQ(ribbon.scaleX, 1);
    EXPECT_NEAR(ribbon.centerPoint().x, centre.x, 1e-9);
    EXPECT_NEAR(ribbon.centerPoint().y, centre.y, 1e-9);
  }
}

TEST(DiagramShapes, AnOlderRibbonIsRebuiltWhenTheSceneLoads) {
  EngineFixture f;
  // The stored path is a small triangle and the record lacks a ribbonVersion, so the commands
  // below can match only if loading rebuilt the outline.
  load(f, R"({"type":"Path","qsId":"r","qsKind":"ribbon","path":"M 0 0 L 10 0 L 10 10 Z","left":50,"top":50,)"
          R"("qsDiagram":{"kind":"ribbon","w":120,"h":40,"seed":5,"level":0,)"
          R"("options":{"variant":"ribbon","head":0.24,"shaft":0.48,"cloud":"cloud"}}})");
  const auto& ribbon = static_cast<const Path&>(*f.engine->canvas.objects()[0]);
  EXPECT_EQ(num(diagram(ribbon), "ribbonVersion"), 1);
  Path reference;
  // Only the variant is set; the other options rely on the defaults drawing the same outline as
  // the stored values.
  DiagramOptions options;
  options.variant = "ribbon";
  reference.setPathText(roundedPolygonPath(diagramOutline(120, 40, options), 4));
  EXPECT_EQ(ribbon.commands(), reference.commands());
  ASSERT_TRUE(ribbon.props.has(SceneProp::qsPoly));
}

TEST(DiagramShapes, LevelZeroCornersAreRoundedByFourWhateverTheStyle) {
  EngineFixture f;
  // Far from 4, so using the style's radius by mistake would change the path.
  f.engine->style.cornerRadius = 30;
  CanvasObject& arrow = drawn(f, "blockarrow", {0, 0}, {160, 80});
  Path reference;
  reference.setPathText(roundedPolygonPath(diagramOutline(160, 80, f.engine->style.diagram), 4));
  EXPECT_EQ(static_cast<Path&>(arrow).commands(), reference.commands());
  EXPECT_EQ(arrow.strokeLineCap, LineCap::Round);
  EXPECT_FALSE(diagram(arrow).find("ribbonVersion"));
}

TEST(DiagramShapes, ABlockArrowTurnedRibbonKeepsItsKindAndSeed) {
  EngineFixture f;
  // Drawn 50 by 80 at level 1; as a ribbon it must widen to 80 while keeping its level.
  CanvasObject& first = drawn(f, "blockarrow", {0, 0}, {50, 80}, 1);
  const std::string id(first.props.text(SceneProp::qsId));
  const double seed = num(diagram(first), "seed");
  f.engine->selectObjects({first.shared_from_this()});
  // Taken after the selection and before the change, as the state a single undo must restore.
  const std::string drawnScene = f.engine->serialize();
  f.engine->setDiagramOptions(Json::object({{"variant", "ribbon"}}));
  ASSERT_EQ(f.engine->canvas.objects().size(), 1u);
  const CanvasObject& now = *f.engine->canvas.objects()[0];
  EXPECT_EQ(now.props.text(SceneProp::qsId), id);
  EXPECT_EQ(now.props.text(SceneProp::qsKind), "blockarrow");
  EXPECT_EQ(num(diagram(now), "ribbonVersion"), 1);
  EXPECT_EQ(num(diagram(now), "w"), 80);
  EXPECT_EQ(num(diagram(now), "seed"), seed);
  EXPECT_EQ(num(diagram(now), "level"), 1);
  EXPECT_EQ(f.engine->getSelection().size(), 1u);
  EXPECT_EQ(f.engine->diagramOptions().variant, "ribbon");
  // The change is one step.
  f.engine->undo();
  EXPECT_EQ(f.engine->serialize(), drawnScene);
  // The step that drew the arrow is still there to undo, so the option change added its own.
  EXPECT_TRUE(f.engine->canUndo());
}

TEST(DiagramShapes, ACloudIgnoresTheRibbonVariant) {
  EngineFixture f;
  f.engine->style.diagram.variant = "ribbon";
  CanvasObject& cloud = drawn(f, "cloud", {0, 0}, {40, 100});
  // The version mark follows the variant, while the width of 40 shows that the ribbon's minimum
  // was not applied.
  EXPECT_EQ(num(diagram(cloud), "ribbonVersion"), 1);
  EXPECT_EQ(num(diagram(cloud), "w"), 40);
  EXPECT_FALSE(cloud.props.has(SceneProp::qsPoly));
  // A ribbon would be rebuilt with its scale back at 1; a cloud has to keep the 2.
  cloud.scaleX = 2;
  f.engine->commit();
  EXPECT_EQ(cloud.scaleX, 2);
}

TEST(DiagramShapes, AStarterCloudBecomesADiagramShapeOnAnOptionChange) {
  EngineFixture f;
  // Carries only a qsCloud record, whose size, level and seed must reappear in the diagram record.
  load(f, R"({"type":"Path","qsId":"c","qsKind":"cloud","path":"M 0 0 L 90 0 L 90 60 Z","left":10,"top":10,)"
          R"("qsCloud":{"w":90,"h":60,"level":1,"seed":17}})");
  f.engine->selectObjects({f.engine->canvas.objects()[0]});
  f.engine->setDiagramOptions(Json::object({{"cloud", "thought"}}));
  const CanvasObject& cloud = *f.engine->canvas.objects()[0];
  EXPECT_FALSE(cloud.props.has(SceneProp::qsCloud));
  const Json& d = diagram(cloud);
  EXPECT_EQ(d.find("kind")->asString(), "cloud");
  EXPECT_EQ(num(d, "w"), 90);
  EXPECT_EQ(num(d, "h"), 60);
  EXPECT_EQ(num(d, "seed"), 17);
  EXPECT_EQ(num(d, "level"), 1);
  // The options expected are the defaults with the one changed value, since the old record held
  // none.
  DiagramOptions thought;
  thought.cloud = "thought";
  EXPECT_EQ(diagramOptionsFrom(d.find("options")), thought);
  EXPECT_EQ(cloud.props.text(SceneProp::qsId), "c");
}

TEST(DiagramShapes, AnOptionChangeRebuildsOnlyDiagramShapesInOneStep) {
  EngineFixture f;
  auto a = f.addRect(0, 0, 50, 50);
  auto b = f.addRect(100, 0, 50, 50);
  CanvasObject& arrow = drawn(f, "blockarrow", {200, 0}, {360, 80});
  // Kept for comparing addresses only; the arrow it points to is replaced below and must not be
  // read through it.
  const CanvasObject* before = &arrow;
  f.engine->setTool("select");
  f.engine->selectObjects(f.engine->canvas.objects());
  const std::string drawnScene = f.engine->serialize();
  f.engine->setDiagramOptions(Json::object({{"head", 0.4}}));
  // Rectangles have no diagram record, so the very same objects must remain, still selected beside
  // the new arrow.
  EXPECT_EQ(f.engine->canvas.objects()[0], a);
  EXPECT_EQ(f.engine->canvas.objects()[1], b);
  EXPECT_NE(f.engine->canvas.objects()[2].get(), before);
  EXPECT_EQ(num(*diagram(*f.engine->canvas.objects()[2]).find("options"), "head"), 0.4);
  EXPECT_EQ(f.engine->getSelection().size(), 3u);
  EXPECT_EQ(f.engine->style.diagram.head, 0.4);
  // The change is one step.
  f.engine->undo();
  EXPECT_EQ(f.engine->serialize(), drawnScene);
  EXPECT_TRUE(f.engine->canUndo());
}

TEST(DiagramShapes, WithNothingSelectedOnlyTheStyleChanges) {
  EngineFixture f;
  int notified = f.notifications;
  // The variant is a number where text is expected: it is ignored, and the valid shaft beside it
  // still takes effect.
  f.engine->setDiagramOptions(Json::object({{"shaft", 0.7}, {"variant", 3}}));
  EXPECT_EQ(f.engine->style.diagram.shaft, 0.7);
  EXPECT_EQ(f.engine->style.diagram.variant, "block");
  EXPECT_FALSE(f.engine->canUndo());  // nothing was recorded
  // Listeners hear of the style change even though no history step was made.
  EXPECT_GT(f.notifications, notified);
}

}  // namespace
}  // namespace qs

namespace qs {
namespace {

TEST(DiagramShapes, AStoredLevelOutOfRangeRebuildsClean) {
  // Too large for an int, negative, and fractional: each has to draw as level 0.
  for (const char* level : {"1e300", "-4", "1.5"}) {
    testing_support::EngineFixture f;
    load(f, std::string(R"({"type":"Path","qsId":"b","qsKind":"blockarrow","path":"M 0 0 L 90 0 L 90 60 Z",)") +
                R"("qsDiagram":{"kind":"blockarrow","w":90,"h":60,"seed":3,"level":)" + level +
                R"(,"options":{"variant":"block","head":0.24,"shaft":0.48,"cloud":"cloud"}}})");
    f.engine->selectObjects({f.engine->canvas.objects()[0]});
    // Any option change would do; it forces a rebuild that reads the stored level.
    f.engine->setDiagramOptions(Json::object({{"head", 0.3}}));
    const auto& arrow = static_cast<const Path&>(*f.engine->canvas.objects()[0]);
    DiagramOptions options;
    options.head = 0.3;
    Path reference;
    reference.setPathText(roundedPolygonPath(diagramOutline(90, 60, options), 4));
    EXPECT_EQ(arrow.commands(), reference.commands()) << level;
  }
}

}  // namespace
}  // namespace qs
