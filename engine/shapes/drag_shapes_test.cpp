/*
 * Drives the engine with simulated tool choices, keys and pointer drags, then checks the element
 * records found in the serialized scene. The style is set before the drag, and most checks read
 * the record, not the live object, so what counts is what would be stored. Each test has its own
 * engine, and the table tests make a new one per row, so no style, held key or undo step leaks
 * from one case into the next.
 */
#include <gtest/gtest.h>

#include "canvas/path.h"
#include "canvas/rect.h"
#include "common/test_helpers.h"
#include "core/test_engine.h"
#include "document/scene_json.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// Reads the serialized scene, not the canvas, so a preview cannot be mistaken for an element. The
// record is returned by value because the scene it sits in dies with this call. It is the topmost
// element; a frame goes to the back and would not be found this way. An empty scene gives a
// default Json, so callers assert the count first.
Json lastRecord(DrawingEngine& e) {
  const Json scene = e.sceneObject();
  const auto& objects = scene.find("objects")->asArray();
  return objects.empty() ? Json() : objects.back();
}

using testing_support::num;

TEST(DragShapes, ARectangleDragMakesTheRecordWithItsOuterCornerAtThePress) {
  EngineFixture f;
  f.engine->setTool("rect");
  f.drag({10, 10}, {110, 60});
  ASSERT_EQ(f.engine->count(), 1);
  EXPECT_TRUE(f.engine->canUndo());
  const Json r = lastRecord(*f.engine);
  EXPECT_EQ(r.find("type")->asString(), "Rect");
  EXPECT_EQ(num(r, "left"), 10);
  EXPECT_EQ(num(r, "top"), 10);
  EXPECT_EQ(num(r, "width"), 100);
  EXPECT_EQ(num(r, "height"), 50);
  // The test sets neither radius nor colours, so these values come from the fixture's starting
  // style.
  EXPECT_EQ(num(r, "rx"), 14);
  EXPECT_EQ(r.find("qsFillColor")->asString(), "none");
  EXPECT_EQ(r.find("qsFillHatch")->asString(), "none");
  EXPECT_EQ(r.find("qsKind")->asString(), "rect");
  EXPECT_EQ(r.find("qsId")->asString().size(), 8u);
  EXPECT_EQ(r.find("fill")->asString(), "transparent");
  EXPECT_EQ(r.find("stroke")->asString(), "#f0f0f4");
  EXPECT_EQ(r.find("strokeLineJoin")->asString(), "round");
  EXPECT_EQ(num(r, "opacity"), 1);
  EXPECT_EQ(r.find("strokeDashArray"), nullptr);
  // The live object has to agree with its record: both put the left edge at the press.
  EXPECT_EQ(f.engine->canvas.objects()[0]->boundingBox().left, 10);
  // The drag is one step.
  f.engine->undo();
  EXPECT_EQ(f.engine->count(), 0);
  EXPECT_FALSE(f.engine->canUndo());
}

TEST(DragShapes, SizesFromTheDragShiftAndAlt) {
  struct Case {
    const char* name;
    Point from, to;
    bool shift, alt;
    Box box;  // of the element's record: left, top, width, height
  };
  // With shift the longer side wins and each direction keeps its sign: a drag of (30, -80) gives a
  // square of 80 reaching up to -80. With alt the drag is half the size: (30, 20) gives 60 x 40
  // starting at (-30, -20). With both, the half side is the longer 30, hence 60 x 60.
  const Case cases[] = {
      {"flat drag keeps a side of 1", {0, 0}, {100, 0}, false, false, {0, 0, 100, 1}},
      {"shift makes a square towards the pointer", {0, 0}, {30, -80}, true, false, {0, -80, 80, 80}},
      {"alt centres on the press", {0, 0}, {30, 20}, false, true, {-30, -20, 60, 40}},
      {"shift and alt: centred square", {0, 0}, {30, 20}, true, true, {-30, -30, 60, 60}},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    // Without a stroke there is no outline width to allow for, so the expected boxes follow from
    // the pointer alone.
    f.engine->style.strokeWidth = 0;
    f.engine->setTool("rect");
    // The keys go down before the drag and are not released, which is one reason every row needs
    // its own engine.
    KeyInput k;
    if (c.shift) {
      k.key = "Shift";
      f.engine->keyDown(k);
    }
    if (c.alt) {
      k.key = "Alt";
      f.engine->keyDown(k);
    }
    f.drag(c.from, c.to);
    ASSERT_EQ(f.engine->count(), 1) << c.name;
    const Json r = lastRecord(*f.engine);
    EXPECT_EQ(num(r, "left"), c.box.left) << c.name;
    EXPECT_EQ(num(r, "top"), c.box.top) << c.name;
    EXPECT_EQ(num(r, "width"), c.box.width) << c.name;
    EXPECT_EQ(num(r, "height"), c.box.height) << c.name;
  }
}

TEST(DragShapes, ATinyDragMakesNothingAndEscapeCancels) {
  EngineFixture f;
  f.engine->setTool("rect");
  // The scene text before any gesture, compared again while a preview is showing.
  const std::string empty = f.engine->serialize();
  // Half a unit each way is too short to make a shape.
  f.drag({10, 10}, {10.5, 10.5});
  EXPECT_EQ(f.engine->count(), 0);
  f.press({0, 0});
  f.move({50, 50});
  ASSERT_EQ(f.engine->canvas.objects().size(), 1u);  // the preview
  // The preview never reaches the scene.
  EXPECT_EQ(f.engine->serialize(), empty);
  // The half opacity tells the preview from a finished element, whose record has the style's
  // opacity.
  EXPECT_EQ(f.engine->canvas.objects()[0]->opacity, 0.5);
  KeyInput escape;
  escape.key = "Escape";
  f.engine->keyDown(escape);
  // The button still comes up after Escape. That release must find no gesture left to finish.
  f.release({50, 50});
  EXPECT_EQ(f.engine->count(), 0);
  EXPECT_FALSE(f.engine->canUndo());  // nothing was recorded
}

// At level 0 a rectangle and a circle keep their own object types, while triangles and diamonds
// are paths with rounded corners. At levels 1 and 2 every listed shape is a path that carries its
// sketch data.
TEST(DragShapes, EachToolAndLevel) {
  struct Case {
    const char* tool;
    int level;
    const char* type;
    const char* sloppyKind;  // nullptr: no qsSloppy
    bool roundedPoly;
  };
  const Case cases[] = {
      {"rect", 0, "Rect", nullptr, false},      {"rect", 1, "Path", "poly", false},
      {"rect", 2, "Path", "poly", false},       {"circle", 0, "Ellipse", nullptr, false},
      {"circle", 1, "Path", "ellipse", false},  {"circle", 2, "Path", "ellipse", false},
      {"triangle", 0, "Path", nullptr, true},   {"triangle", 1, "Path", "poly", false},
      {"diamond", 0, "Path", nullptr, true},    {"diamond", 2, "Path", "poly", false},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.engine->style.sloppiness = c.level;
    f.engine->setTool(c.tool);
    f.drag({0, 0}, {120, 80});
    ASSERT_EQ(f.engine->count(), 1) << c.tool << c.level;
    const Json r = lastRecord(*f.engine);
    EXPECT_EQ(r.find("type")->asString(), c.type) << c.tool << c.level;
    const Json* sloppy = r.find("qsSloppy");
    if (c.sloppyKind) {
      ASSERT_NE(sloppy, nullptr) << c.tool << c.level;
      EXPECT_EQ(sloppy->find("kind")->asString(), c.sloppyKind);
      EXPECT_EQ(sloppy->find("level")->asNumber(), c.level);
      // Only the seed's type is checked, since its value differs from shape to shape.
      EXPECT_TRUE(sloppy->find("seed")->isNumber());
      EXPECT_EQ(num(r, "qsInkVersion"), 4);
      EXPECT_NE(r.find("qsOrigin"), nullptr);
    } else {
      // The key has to be absent, not merely empty.
      EXPECT_EQ(sloppy, nullptr) << c.tool << c.level;
    }
    // Only the exact triangle and diamond carry this mark: a rectangle has its radius in rx, and
    // the sketchy shapes are described by qsSloppy.
    EXPECT_EQ(r.find("qsRoundedPoly") != nullptr, c.roundedPoly) << c.tool << c.level;
    EXPECT_EQ(r.find("qsKind")->asString(), c.tool);
    EXPECT_TRUE(testing_support::storedGeometryIsFinite(*f.engine)) << c.tool << c.level;
  }
}

TEST(DragShapes, SketchyRectanglesGetFreshSeedsAndKeepTheirRadius) {
  EngineFixture f;
  f.engine->style.sloppiness = 1;
  f.engine->setTool("rect");
  f.drag({0, 0}, {100, 60});
  // Same size and style as the first drag, so a differing seed can only come from the shape being
  // new. The tool stays chosen between the two.
  f.drag({200, 0}, {300, 60});
  const Json scene = f.engine->sceneObject();
  const auto& objects = scene.find("objects")->asArray();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_NE(objects[0].find("qsSloppy")->find("seed")->asNumber(), objects[1].find("qsSloppy")->find("seed")->asNumber());
  // A path has no rx, so the radius of 14 is kept in qsOrigin.
  EXPECT_EQ(objects[0].find("qsOrigin")->find("r")->asNumber(), 14);
  EXPECT_EQ(objects[0].find("qsSloppy")->find("pts")->asArray().size(), 4u);
}

TEST(DragShapes, FillsFollowTheStylesColourAndHatch) {
  struct Case {
    const char* fill;
    const char* hatch;
    const char* drawnFill;
    const char* fillColor;
  };
  // A fill is drawn only when both a colour and a hatch are set. The record keeps both choices as
  // given, even when the shape is drawn transparent.
  for (const Case& c : {Case{"none", "solid", "transparent", "none"}, Case{"#ff0000", "none", "transparent", "#ff0000"},
                        Case{"#ff0000", "solid", "#ff0000", "#ff0000"}}) {
    EngineFixture f;
    f.engine->style.fill = c.fill;
    f.engine->style.fillHatch = c.hatch;
    f.engine->setTool("rect");
    f.drag({0, 0}, {50, 50});
    const Json r = lastRecord(*f.engine);
    EXPECT_EQ(r.find("fill")->asString(), c.drawnFill) << c.fill << c.hatch;
    EXPECT_EQ(r.find("qsFillColor")->asString(), c.fillColor);
    EXPECT_EQ(r.find("qsFillHatch")->asString(), c.hatch);
  }
}

TEST(DragShapes, FramesAreNamedNumberedAndSentBack) {
  EngineFixture f;
  // An ordinary element, far from the drags, that the frames have to end up behind.
  f.addRect(1000, 1000, 10, 10);
  f.engine->setTool("frame");
  f.drag({0, 0}, {200, 100});
  f.drag({300, 0}, {500, 100});
  const Json scene = f.engine->sceneObject();
  const auto& objects = scene.find("objects")->asArray();
  ASSERT_EQ(objects.size(), 3u);
  // Each new frame goes to the very back: after the first drag the order is Frame 1, rectangle,
  // and after the second Frame 2, Frame 1, rectangle.
  EXPECT_EQ(objects[0].find("qsFrameName")->asString(), "Frame 2");
  EXPECT_EQ(objects[0].find("qsFrameIndex")->asNumber(), 2);
  EXPECT_EQ(objects[1].find("qsFrameName")->asString(), "Frame 1");
  EXPECT_EQ(objects[1].find("qsFrameIndex")->asNumber(), 1);
  EXPECT_EQ(objects[0].find("stroke")->asString(), "rgba(139,92,246,0.55)");
  EXPECT_TRUE(objects[0].find("strokeUniform")->asBool());
  EXPECT_EQ(toJsonText(*objects[0].find("strokeDashArray")), "[6,4]");
  EXPECT_EQ(objects[0].find("opacity")->asNumber(), 1);
}

TEST(DragShapes, NewCornerRadiiKeepTheBoxCorner) {
  EngineFixture f;
  f.engine->setTool("triangle");
  f.drag({20, 30}, {120, 110});
  CanvasObject& t = *f.engine->canvas.objects()[0];
  const Box before = t.boundingBox();
  // Radius 0 changes the outline and may change the size of the box, so only its left and top are
  // compared. The object is rebuilt in place, which keeps the reference valid.
  f.engine->rebuildPolyCorners(t, 0);
  const Box after = t.boundingBox();
  EXPECT_NEAR(after.left, before.left, 1e-9);
  EXPECT_NEAR(after.top, before.top, 1e-9);
  // The mark stays even at radius 0, so the corners can be rounded again.
  EXPECT_TRUE(t.props.has(SceneProp::qsRoundedPoly));
  // Reloading shows it in the same place.
  const std::string text = f.engine->serialize();
  EngineFixture other;
  other.engine->loadSceneJSON(text);
  const Box reloaded = other.engine->canvas.objects()[0]->boundingBox();
  // The tolerance is wider than above because the numbers have been through the text form.
  EXPECT_NEAR(reloaded.left, after.left, 1e-3);
  EXPECT_NEAR(reloaded.top, after.top, 1e-3);
}

}  // namespace
}  // namespace qs
