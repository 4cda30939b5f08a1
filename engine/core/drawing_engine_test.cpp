/*
 * Drives a DrawingEngine by direct calls and by pointer, wheel and key input, then compares its
 * state with what reached the platform: cursor, grid op list and notifications. Apart from the
 * near-white and tool table tests, each test builds its own EngineFixture, so settings, style and
 * history do not carry over. Within a test the steps share one engine and later expectations often
 * rest on earlier calls, so the order of lines matters. Where f.notifications is checked, the
 * count is read first and compared afterwards.
 */
#include "core/drawing_engine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "canvas/group.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// The rows run in order on one engine, so a refused row must leave the value of the row before it.
// Json(1) is not a bool and snapEnabled stays false; neither text nor NaN moves snapRadius from
// 22. An unknown name is refused and reads back as an empty Json.
TEST(DrawingEngine, SettingsAreSetAndReadByName) {
  EngineFixture f;
  DrawingEngine& e = *f.engine;
  const struct {
    const char* name;
    Json value;
    bool taken;
    Json after;
  } cases[] = {
      {"snapEnabled", Json(false), true, Json(false)},
      {"snapEnabled", Json(1), false, Json(false)},
      {"snapRadius", Json(22), true, Json(22)},
      {"snapRadius", Json("wide"), false, Json(22)},
      {"snapRadius", Json(std::nan("")), false, Json(22)},
      {"noSuchSetting", Json(true), false, Json()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(e.setSetting(c.name, c.value), c.taken) << c.name;
    EXPECT_EQ(e.setting(c.name), c.after) << c.name;
  }
  // Values set by name must land in the typed fields as well, because EditorContext hands out
  // e.settings directly.
  EXPECT_FALSE(e.settings.snapEnabled);
  EXPECT_EQ(e.settings.snapRadius, 22);
}

TEST(DrawingEngine, AFreshEngineHasItsDefaults) {
  EngineFixture f;
  const DrawingEngine& e = *f.engine;
  EXPECT_EQ(e.tool(), ToolId::Select);
  EXPECT_EQ(e.style, defaultStyle);
  EXPECT_EQ(e.gridMode, "dot");
  EXPECT_EQ(e.gridSize, 10);
  EXPECT_EQ(e.background, "quilora");
  EXPECT_FALSE(e.viewOnly);
  EXPECT_FALSE(e.scale.has_value());
  EXPECT_EQ(e.setting("snapEnabled"), Json(true));
  EXPECT_EQ(e.setting("snapRadius"), Json(14));
  EXPECT_EQ(e.seedCounter, 1);
  EXPECT_FALSE(e.canUndo());
  EXPECT_FALSE(e.canRedo());
  // The saved background is "transparent" although the paper is "quilora", so the output does not
  // simply copy e.background.
  EXPECT_EQ(e.serialize(), R"({"version":"7.4.0","objects":[],"background":"transparent"})");
  EXPECT_EQ(e.getZoom(), 1);
  EXPECT_EQ(e.canvas.width(), 1000);
  // No line above asks for a paint, so the grid has to be drawn while the fixture is set up.
  EXPECT_GE(f.platform->gridPaints, 1);
}

// An ordinary element is selectable under select alone, but evented under the eraser too, which
// has to hit what it removes. An element carrying qsPaintRegion stays out of reach under every
// tool tried here.
TEST(DrawingEngine, ElementFlagsFollowTheToolAndTheReadOnlyView) {
  EngineFixture f;
  auto shape = f.addRect(0, 0, 50, 50);
  auto region = f.addRect(100, 0, 50, 50, "#ff0000", 0, "paint-region");
  region->props.set(SceneProp::qsPaintRegion, Json::object({{"sources", Json::array()}}));
  struct Row {
    const char* tool;
    bool selectable, evented;
  };
  // The unknown name follows pencil and changes no tool, so its row expects the flags pencil left
  // behind. Placed after select, the same row would have to expect true, true.
  for (const Row& row : {Row{"select", true, true}, Row{"eraser", false, true}, Row{"rect", false, false},
                         Row{"pencil", false, false}, Row{"no-such-tool", false, false}}) {
    f.engine->setTool(row.tool);
    EXPECT_EQ(shape->selectable, row.selectable) << row.tool;
    EXPECT_EQ(shape->evented, row.evented) << row.tool;
    EXPECT_FALSE(region->selectable) << row.tool;
    EXPECT_FALSE(region->evented) << row.tool;
  }
  f.engine->setTool("eraser");
  f.engine->setViewOnly(true);
  EXPECT_FALSE(shape->selectable);
  EXPECT_FALSE(shape->evented);
  EXPECT_EQ(f.platform->cursor, "grab");
  // Leaving the read-only view works the flags and cursor out again from the tool still held, the
  // eraser, and not from the select defaults.
  f.engine->setViewOnly(false);
  EXPECT_FALSE(shape->selectable);
  EXPECT_TRUE(shape->evented);
  EXPECT_EQ(f.platform->cursor, "crosshair");
}

TEST(DrawingEngine, SetToolChangesNothingInTheReadOnlyView) {
  EngineFixture f;
  f.engine->setViewOnly(true);
  // Read after setViewOnly, so that a notification from that call is not blamed on setTool.
  const int before = f.notifications;
  f.engine->setTool("rect");
  EXPECT_EQ(f.engine->tool(), ToolId::Select);
  EXPECT_EQ(f.notifications, before);
}

TEST(DrawingEngine, SetToolCursorsSelectionAndStyleChanges) {
  EngineFixture f;
  auto shape = f.addRect(0, 0, 50, 50);
  f.engine->selectObjects({shape});
  f.engine->setTool("text");
  EXPECT_EQ(f.platform->cursor, "text");
  EXPECT_TRUE(f.engine->getSelection().empty());
  EXPECT_FALSE(f.engine->canvas.selection);
  // With no fill chosen yet, picking the bucket supplies a colour and a solid hatch. It must not
  // do so again once setStyle has given a fill, and the diagonal hatch is there for the second
  // pick to meet.
  f.engine->setTool("bucket");
  EXPECT_EQ(f.engine->style.fill, "#b4a1ed");
  EXPECT_EQ(f.engine->style.fillHatch, "solid");
  f.engine->setStyle(parseJson(R"({"fill":"#123456","fillHatch":"diagonal"})").value);
  f.engine->setTool("bucket");
  EXPECT_EQ(f.engine->style.fill, "#123456");  // a chosen fill stays
  // These two tools differ through style.diagram.variant, so choosing one writes to the current
  // style.
  f.engine->setTool("ribbon");
  EXPECT_EQ(f.engine->style.diagram.variant, "ribbon");
  f.engine->setTool("blockarrow");
  EXPECT_EQ(f.engine->style.diagram.variant, "block");
  EXPECT_EQ(defaultStyle.diagram.variant, "block");
  f.engine->setTool("select");
  EXPECT_TRUE(f.engine->canvas.selection);
  EXPECT_EQ(f.platform->cursor, "default");
}

// The fill comes first in the JSON, yet the stroke is reported first, so the order is the engine's
// and not the input's. The letters keep the case they were given in.
TEST(DrawingEngine, SetStyleReportsHexColoursStrokeFirst) {
  EngineFixture f;
  std::vector<std::string> used;
  f.engine->onColorUsed = [&](const std::string& c) { used.push_back(c); };
  f.engine->setStyle(parseJson(R"({"fill":"#AbCdEf","stroke":"#112233"})").value);
  EXPECT_EQ(used, (std::vector<std::string>{"#112233", "#AbCdEf"}));
  used.clear();
  // Neither "none" nor "red" is a hex colour, so nothing is reported, but the style still takes
  // them.
  f.engine->setStyle(parseJson(R"({"fill":"none","stroke":"red"})").value);
  EXPECT_TRUE(used.empty());
  EXPECT_EQ(f.engine->style.stroke, "red");
}

TEST(DrawingEngine, TagFindAndSelect) {
  EngineFixture f;
  auto shape = f.addRect(0, 0, 50, 50);
  const std::string first(shape->props.text(SceneProp::qsId));
  EXPECT_EQ(first.size(), 8u);
  // Tagging an element that already has an id gives it a new one, so an id kept from before no
  // longer finds it.
  f.engine->tag(*shape, "rect");
  EXPECT_NE(shape->props.text(SceneProp::qsId), first);
  // A member of a group is found too.
  auto group = std::make_shared<Group>();
  auto member = std::make_shared<Rect>();
  member->props.set(SceneProp::qsId, Json("member01"));
  group->addMembers({member});
  f.engine->canvas.add(group);
  EXPECT_EQ(f.engine->findById("member01"), member.get());
  EXPECT_EQ(f.engine->findById("nothing!"), nullptr);
  f.engine->selectObjects({});
  EXPECT_TRUE(f.engine->getSelection().empty());
  auto other = f.addRect(100, 0, 50, 50);
  auto third = f.addRect(200, 0, 50, 50);
  // Several selected elements leave activeObject null; it names an element only when that one is
  // selected alone. Code that wants the whole selection has to use getSelection.
  f.engine->selectObjects({shape, other, third});
  EXPECT_EQ(f.engine->getSelection().size(), 3u);
  EXPECT_EQ(f.engine->canvas.activeObject(), nullptr);
  f.engine->selectObjects({other});
  EXPECT_EQ(f.engine->canvas.activeObject(), other.get());
}

// finalize copies the current style's opacity to the element, clears excludeFromExport, which
// would keep it out of saved output, and records the kind.
TEST(DrawingEngine, FinalizeTagsAddsInFrontAndCommits) {
  EngineFixture f;
  f.engine->style.opacity = 0.5;
  auto r = std::make_shared<Rect>();
  r->excludeFromExport = true;
  f.engine->finalize(r, "rect");
  EXPECT_EQ(f.engine->canvas.objects().back(), r);
  EXPECT_EQ(r->opacity, 0.5);
  EXPECT_FALSE(r->excludeFromExport);
  EXPECT_EQ(r->props.text(SceneProp::qsKind), "rect");
  // Finalizing commits.
  EXPECT_TRUE(f.engine->canUndo());
  // A single undo empties the drawing and the history, so adding and tagging together make one
  // step.
  f.engine->undo();
  EXPECT_EQ(f.engine->count(), 0);
  EXPECT_FALSE(f.engine->canUndo());
}

// After dispose the engine may still be called, but keys, pointer presses and emit have no effect.
TEST(DrawingEngine, DisposeEndsEveryInput) {
  EngineFixture f;
  f.engine->dispose();
  const int before = f.notifications;
  KeyInput space;
  space.key = " ";
  f.engine->keyDown(space);
  EXPECT_FALSE(f.engine->spaceDown);
  f.engine->emit();
  EXPECT_EQ(f.notifications, before);
  f.press({10, 10});
  EXPECT_FALSE(f.engine->isPanning);
}

// ---------------------------------------------------------------------------
// Viewport, paper and grid

TEST(Viewport, ZoomIsClampedAndKeepsTheCentre) {
  // Zoom stays within 0.05 and 20: 50 becomes 20 and 0 becomes 0.05. The scene point under the
  // canvas middle, (500, 400), must stay put even when the request is clamped.
  EngineFixture f;
  const Point centre = f.engine->canvas.sceneFromLocal({500, 400});
  f.engine->setZoom(50);
  EXPECT_EQ(f.engine->getZoom(), 20);
  const Point after = f.engine->canvas.sceneFromLocal({500, 400});
  EXPECT_NEAR(after.x, centre.x, 1e-9);
  EXPECT_NEAR(after.y, centre.y, 1e-9);
  f.engine->setZoom(0);
  EXPECT_EQ(f.engine->getZoom(), 0.05);
  f.engine->resetZoom();
  EXPECT_EQ(f.engine->canvas.viewportTransform(), Matrix::identity());
}

TEST(Viewport, WheelZoomsAboutThePointer) {
  EngineFixture f;
  WheelInput w;
  w.deltaY = 100;
  w.local = {300, 200};
  const Point before = f.engine->canvas.sceneFromLocal(w.local);
  f.engine->onWheel(w);
  // The factor agrees with 0.999 to the power of deltaY: 0.999^100 is about 0.904792, and a delta
  // of -100 gives the inverse, 1.105226.
  EXPECT_NEAR(f.engine->getZoom(), 0.904792, 1e-6);
  const Point after = f.engine->canvas.sceneFromLocal(w.local);
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
  w.deltaY = -100;
  f.engine->resetZoom();
  f.engine->onWheel(w);
  EXPECT_NEAR(f.engine->getZoom(), 1.105226, 1e-6);
  // About 30 such steps reach 20 from 1, and about 60 steps lead from 20 down to 0.05, so both
  // loops run far into the limit.
  for (int i = 0; i < 200; ++i) f.engine->onWheel(w);
  EXPECT_EQ(f.engine->getZoom(), 20);
  w.deltaY = 100;
  for (int i = 0; i < 400; ++i) f.engine->onWheel(w);
  EXPECT_EQ(f.engine->getZoom(), 0.05);
}

TEST(Viewport, FitAllCentresTheDrawing) {
  EngineFixture f;
  f.engine->setZoom(3);
  // An empty drawing has no bounds to fit, so the view goes back to identity instead of keeping
  // zoom 3.
  f.engine->fitAll();
  EXPECT_EQ(f.engine->canvas.viewportTransform(), Matrix::identity());
  f.addRect(100, 100, 10, 10, "#ff0000", 0);
  f.engine->fitAll();
  // The 10 by 10 square would allow more than the limit, so zoom stops at 20. Its centre (105,
  // 105) lands at x 500 and at y 424, 24 below the canvas middle.
  EXPECT_EQ(f.engine->getZoom(), 20);
  const Point centre = f.engine->canvas.localFromScene({105, 105});
  EXPECT_NEAR(centre.x, 500, 1e-9);
  EXPECT_NEAR(centre.y, 424, 1e-9);
  // A short canvas keeps a room of 100 down.
  f.platform->host.height = 200;
  f.engine->resize();
  // This square covers the earlier one, so the bounds are 1000 by 1000, and 100 / 1000 gives the
  // zoom of 0.1.
  f.addRect(0, 0, 1000, 1000, "#ff0000", 0);
  f.engine->fitAll();
  EXPECT_NEAR(f.engine->getZoom(), 0.1, 1e-12);
}

// The grid list: FillRect of the paper, then one grid op.
struct GridOp {
  // Stays 0 when the list has no grid op, which the tests read as "no grid drawn".
  int code = 0;
  double x0 = 0, y0 = 0, step = 0;
  std::string colour;
};

// Walks the flat list op by op, stepping over each op's operands: 7 slots for Transform, 6 for
// FillRect, 1 for others. A new op with operands ahead of the grid needs its length here, or the
// walk would take an operand for a code.
GridOp gridOpOf(const TestPlatform& p) {
  const auto& ops = p.gridOps;
  for (size_t i = 0; i < ops.size();) {
    const int code = static_cast<int>(ops[i]);
    if (code == static_cast<int>(DrawOp::DotGrid) || code == static_cast<int>(DrawOp::LineGrid)) {
      // Colours are kept apart from the numbers: slot 7 holds an index into gridStrings.
      return {code, ops[i + 1], ops[i + 2], ops[i + 3], p.gridStrings[static_cast<size_t>(ops[i + 7])]};
    }
    // Save, Transform, FillRect, Restore come before.
    i += code == static_cast<int>(DrawOp::Transform) ? 7 : code == static_cast<int>(DrawOp::FillRect) ? 6 : 1;
  }
  return {};
}

TEST(Grid, DotsLinesOrOnlyThePaper) {
  EngineFixture f;
  GridOp g = gridOpOf(*f.platform);
  EXPECT_EQ(g.code, static_cast<int>(DrawOp::DotGrid));
  EXPECT_EQ(g.step, 10);
  EXPECT_EQ(g.colour, "rgba(255,255,255,0.075)");
  // The paper is filled before the grid, so its colour is the first string in the list.
  EXPECT_EQ(f.platform->gridStrings[0], "#000000");
  // The grid colour depends on the paper as well as the mode: faint white on the black paper,
  // faint black on parchment.
  f.engine->setBackground("parchment");
  g = gridOpOf(*f.platform);
  EXPECT_EQ(g.colour, "rgba(0,0,0,0.12)");
  EXPECT_EQ(f.platform->gridStrings[0], "#f5e6c8");
  f.engine->setGrid("line", 20);
  g = gridOpOf(*f.platform);
  EXPECT_EQ(g.code, static_cast<int>(DrawOp::LineGrid));
  EXPECT_EQ(g.colour, "rgba(0,0,0,0.11)");
  f.engine->setGrid("off", 20);
  EXPECT_EQ(gridOpOf(*f.platform).code, 0);
  // Any other mode draws lines.
  f.engine->setGrid("squares", 20);
  EXPECT_EQ(gridOpOf(*f.platform).code, static_cast<int>(DrawOp::LineGrid));
}

// What counts is the step on screen. A grid of 10 at zoom 0.4 is 4 pixels apart and still drawn;
// at 0.35 it is 3.5 and left out.
TEST(Grid, FollowsTheViewAndVanishesBelowFourPixels) {
  EngineFixture f;
  f.engine->setZoom(0.4);
  EXPECT_EQ(gridOpOf(*f.platform).code, static_cast<int>(DrawOp::DotGrid));
  f.engine->setZoom(0.35);
  EXPECT_EQ(gridOpOf(*f.platform).code, 0);
  f.engine->resetZoom();
  f.engine->setGrid("dot", 20);
  f.engine->canvas.setViewportTransform({1, 0, 0, 1, 7, 0});
  f.engine->drawGrid();
  EXPECT_EQ(gridOpOf(*f.platform).x0, 7);
  // The start is the pan wrapped into 0 up to the step: -7 + 20 is 13, and -47 + 60 is 13 too. A
  // plain remainder would stay negative.
  f.engine->canvas.setViewportTransform({1, 0, 0, 1, -7, -47});
  f.engine->drawGrid();
  EXPECT_EQ(gridOpOf(*f.platform).x0, 13);
  EXPECT_EQ(gridOpOf(*f.platform).y0, 13);
}

TEST(Paper, TheStrokeSwitchesToStayVisible) {
  struct Case {
    const char* stroke;
    const char* paper;
    bool switched;
    const char* after;
  };
  // The tested greys bracket the near-white limit: #dcdcdc stays on white and #dddddd turns black
  // on legal. Black turns light on dark papers only when written as "#000000"; the short "#000" is
  // left alone.
  const Case cases[] = {
      {"#f0f0f4", "white", true, "#000000"},   {"#dcdcdc", "white", false, "#dcdcdc"},
      {"#dddddd", "legal", true, "#000000"},   {"#000000", "blueprint", true, "#f0f0f4"},
      {"#000", "blueprint", false, "#000"},    {"#FFF", "white", true, "#000000"},
      {"#000000", "quilora", true, "#f0f0f4"}, {"#123456", "grey", false, "#123456"},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    f.engine->style.stroke = c.stroke;
    EXPECT_EQ(f.engine->setBackground(c.paper), c.switched) << c.stroke << " on " << c.paper;
    EXPECT_EQ(f.engine->style.stroke, c.after) << c.stroke << " on " << c.paper;
    EXPECT_EQ(f.engine->bgHex(), paperColour(c.paper));
  }
}

// Three digits count as doubled, so #eee passes, and a trailing alpha pair is no obstacle. Names,
// rgb() text, the empty string and bad digits give false rather than an error.
TEST(Paper, NearWhiteReadsHexDigitsInEitherCase) {
  struct Case {
    const char* colour;
    bool nearWhite;
  };
  const Case cases[] = {
      {"#fff", true},       {"#FFF", true},        {"#ffffff", true},   {"#FFFFFF", true},  {"#ffffff80", true},
      {"#dcdcdc", false},   {"#dddddd", true},     {"white", false},    {"rgb(255,255,255)", false},
      {"#ggg", false},      {"#eee", true},        {"#ccc", false},     {"", false},        {"#fffz", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawingEngine::isNearWhite(c.colour), c.nearWhite) << c.colour;
}

TEST(Paper, SetGridNotifiesNobody) {
  EngineFixture f;
  const int before = f.notifications;
  // A listener cannot learn of a grid change from a notification, so whoever shows the mode has to
  // read it.
  f.engine->setGrid("line", 30);
  EXPECT_EQ(f.notifications, before);
  EXPECT_EQ(f.engine->gridMode, "line");
}

TEST(Viewport, SelectionScreenBoundsInClientPixels) {
  EngineFixture f;
  f.platform->host = {5, 60, 1000, 800};
  auto r = f.addRect(10, 20, 30, 40, "#ff0000", 0);
  f.engine->canvas.setViewportTransform({2, 0, 0, 2, 100, 50});
  EXPECT_FALSE(f.engine->selectionScreenBounds().has_value());
  f.engine->selectObjects({r});
  const auto b = f.engine->selectionScreenBounds();
  ASSERT_TRUE(b.has_value());
  // Client pixels are host offset plus pan plus zoomed scene position: left is 5 + 100 + 2 * 10 =
  // 125, top is 60 + 50 + 2 * 20 = 150. The size doubles to 60 by 80.
  EXPECT_DOUBLE_EQ(b->left, 125);
  EXPECT_DOUBLE_EQ(b->right, 185);
  EXPECT_DOUBLE_EQ(b->top, 150);
  EXPECT_DOUBLE_EQ(b->bottom, 230);
}

// ---------------------------------------------------------------------------
// Scale reference

TEST(ScaleReference, SetsRatiosAndLabelsElements) {
  EngineFixture f;
  auto reference = f.addRect(0, 0, 200, 100, "#ff0000", 0);
  auto other = f.addRect(300, 0, 50, 25, "#ff0000", 0);
  EXPECT_FALSE(f.engine->scaleLabel(*other).has_value());
  // The ratios are per scene unit, so this zoom must not show up in them.
  f.engine->setZoom(3);
  f.engine->setScaleFromElement(*reference, 4, 2);
  ASSERT_TRUE(f.engine->scale.has_value());
  // 4 over a width of 200 and 2 over a height of 100 both give 0.02, which makes the 50 by 25
  // element "1 × 0.5".
  EXPECT_DOUBLE_EQ(f.engine->scale->rx, 0.02);
  EXPECT_DOUBLE_EQ(f.engine->scale->ry, 0.02);
  EXPECT_EQ(f.engine->scaleLabel(*other), "~ 1 \xC3\x97 0.5");
  const int before = f.notifications;
  f.engine->clearScale();
  f.engine->clearScale();
  // Clearing notifies each time, even when no scale is left to clear.
  EXPECT_EQ(f.notifications, before + 2);
  // An element without width cannot serve.
  auto flat = f.addRect(0, 300, 0, 0, "#ff0000", 0);
  f.engine->setScaleFromElement(*flat, 1, 1);
  EXPECT_FALSE(f.engine->scale.has_value());
}

TEST(ScaleReference, LabelNumbersRoundToHundredths) {
  EngineFixture f;
  auto unit = f.addRect(0, 0, 1, 1, "#ff0000", 0);
  f.engine->scale = ScaleReference{1, 1};
  struct Case {
    double value;
    const char* text;
  };
  // The element is 1 by 1, so the ratio itself is the printed width. Halves round up, trailing
  // zeros go, and 0.001 shrinks to "0".
  for (const Case& c : {Case{2.5, "2.5"}, Case{3, "3"}, Case{0.125, "0.13"}, Case{1.0 / 3, "0.33"}, Case{1234.5, "1234.5"},
                        Case{0.001, "0"}}) {
    f.engine->scale = ScaleReference{c.value, 1};
    EXPECT_EQ(f.engine->scaleLabel(*unit), std::string("~ ") + c.text + " \xC3\x97 1") << c.value;
  }
}

TEST(ScaleReference, HoverReportsTheLabelAndLeavingReportsNull) {
  EngineFixture f;
  auto r = f.addRect(0, 0, 100, 50, "#ff0000", 0);
  std::vector<std::optional<std::string>> seen;
  f.engine->onHoverDims = [&](const std::optional<std::string>& label, double, double) { seen.push_back(label); };
  f.move({50, 25}, 0);
  f.move({500, 500}, 0);
  ASSERT_EQ(seen.size(), 1u);  // no reference: entering gives nothing, leaving null
  EXPECT_FALSE(seen[0].has_value());
  // The pointer has left the element by now, so the next move enters it anew and reports 100 * 0.1
  // by 50 * 0.1.
  f.engine->scale = ScaleReference{0.1, 0.1};
  f.move({50, 25}, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], "~ 10 \xC3\x97 5");
}

TEST(Seeds, TheFirstSeedsOfANewEngine) {
  EngineFixture f;
  // The first value is 1103515245 * 1 + 12345. In exact integers the second would be 377401575;
  // 377401600 comes from rounding in double, so integer arithmetic would change the seeds.
  const double expected[] = {1103527590, 377401600, 333417792, 314102912, 611429056, 1995203584};
  for (double e : expected) EXPECT_EQ(f.engine->nextSeed(), e);
}

TEST(EngineState, EveryNotificationSaysWhichFieldsChanged) {
  EngineFixture f;
  std::vector<StateChanges> seen;
  f.engine->subscribe([&](const StateChanges& c) { seen.push_back(c); });
  auto changed = [&](std::initializer_list<StateField> fields) {
    StateChanges want;
    for (StateField field : fields) want.set(static_cast<size_t>(field));
    return want;
  };
  f.engine->setTool("rect");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.back(), changed({StateField::Tool}));
  EXPECT_EQ(f.engine->state().tool, ToolId::Rect);
  f.drag({10, 10}, {60, 60});
  // Only the last notification is compared: the new rectangle raises the count and makes undo
  // possible in one report.
  EXPECT_EQ(seen.back(), changed({StateField::Count, StateField::CanUndo}));
  EXPECT_EQ(f.engine->state().count, 1);
  f.engine->setZoom(2);
  EXPECT_EQ(seen.back(), changed({StateField::Zoom}));
  f.engine->setStyle(Json::object({{"stroke", "red"}}));
  EXPECT_EQ(seen.back(), changed({StateField::Style}));
  // A notification without a change of state tells no fields.
  f.engine->emit();
  EXPECT_TRUE(seen.back().none());
  // A name the engine has no tool of changes nothing.
  const size_t before = seen.size();
  f.engine->setTool("nonsense");
  EXPECT_EQ(seen.size(), before);
  EXPECT_EQ(f.engine->tool(), ToolId::Rect);
}

TEST(ToolTable, NamesAndIdsGoBothWays) {
  // Going through allTools makes a newly listed tool fail here until its name leads back to its
  // id.
  for (ToolId id : allTools()) {
    EXPECT_EQ(toolFromName(toolName(id)), id) << toolName(id);
  }
  EXPECT_EQ(toolFromName("image"), std::nullopt);
}

}  // namespace
}  // namespace qs
