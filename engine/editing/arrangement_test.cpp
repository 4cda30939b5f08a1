/*
 * Checks how elements are aligned, spread, restacked, deleted, grouped, nudged and flipped. The
 * first two tests call the offset arithmetic directly on plain boxes; the others go through an
 * engine, where elements are added, selected and changed, and then geometry, stacking order and
 * selection are compared. The engine's hpos is read before and after an operation, and a
 * difference of one stands for one recorded undo step. Where a test commits before its first
 * reading, the setup is already recorded and does not count towards the operation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/group.h"
#include "canvas/text.h"
#include "core/test_engine.h"
#include "editing/editing.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

std::string idOf(const ObjectPtr& o) { return std::string(o->props.text(SceneProp::qsId)); }

// The stacking order as the letters the elements were named with.
std::string order(DrawingEngine& e) {
  // Reads from bottom to top and takes one character of each id, so the string makes sense only
  // while the canvas holds nothing but elements from stack(). A group's generated id would add an
  // arbitrary letter.
  std::string out;
  for (const auto& o : e.canvas.objects()) out += o->props.text(SceneProp::qsId).substr(0, 1);
  return out;
}

// Five rectangles named A (bottom) to E (top).
std::vector<ObjectPtr> stack(EngineFixture& f) {
  std::vector<ObjectPtr> out;
  for (int i = 0; i < 5; ++i) {
    auto r = f.addRect(i * 30, 0, 20, 20);
    // For i = 2 the id is C0000000: order() reads the letter, and the zeros fill the id up to
    // eight characters.
    r->props.set(SceneProp::qsId, Json(std::string(1, static_cast<char>('A' + i)) + "0000000"));
    out.push_back(r);
  }
  // Committed once the ids are set, so callers can take hpos as their starting point.
  f.engine->commit();
  return out;
}

// Allows for rounding, since members of a group have their boxes computed through the group's
// transform and back.
void expectNear(const Box& a, const Box& b) {
  EXPECT_NEAR(a.left, b.left, 1e-6);
  EXPECT_NEAR(a.top, b.top, 1e-6);
  EXPECT_NEAR(a.width, b.width, 1e-6);
  EXPECT_NEAR(a.height, b.height, 1e-6);
}

// The union runs from 10 to 130 across and from 0 to 25 down. For "right" the first box ends at 30
// and so moves by 130 - 30 = 100; for "centerV" its centre lies at 5 and moves by 12.5 - 5 = 7.5.
// A mode that is not known, such as "diagonal", still gives one offset per box, all zero.
TEST(AlignOffsets, EachModeMovesOnlyItsAxisOntoTheUnion) {
  // Lefts 10, 50, 90; spans 10..30, 50..80, 90..130; tops 0, 5, 20.
  const std::vector<Box> boxes{{10, 0, 20, 10}, {50, 5, 30, 20}, {90, 20, 40, 5}};
  struct Case {
    const char* mode;
    std::vector<LayoutOffset> want;
  };
  const Case cases[] = {
      {"left", {{0, 0}, {-40, 0}, {-80, 0}}},
      {"right", {{100, 0}, {50, 0}, {0, 0}}},
      {"centerH", {{50, 0}, {5, 0}, {-40, 0}}},  // every centre at 70
      {"top", {{0, 0}, {0, -5}, {0, -20}}},
      {"bottom", {{0, 15}, {0, 0}, {0, 0}}},
      {"centerV", {{0, 7.5}, {0, -2.5}, {0, -10}}},  // every centre at 12.5
      {"diagonal", {{0, 0}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(alignOffsets(boxes, c.mode), c.want) << c.mode;
  // No boxes give no offsets, where a union of nothing would have no edge to align to.
  EXPECT_TRUE(alignOffsets({}, "left").empty());
}

TEST(DistributeOffsets, EqualGapsAlsoNegativeWithTheOuterBoxesInPlace) {
  struct Case {
    const char* name;
    std::vector<Box> boxes;
    const char* axis;
    std::vector<LayoutOffset> want;
  };
  // In the negative case the middle box starts at 50 - 30 = 20 and so moves from 10 by 10. In the
  // vertical case the gap is (50 - 30) / 2 = 10, which puts the middle box at 20, 8 below its 12.
  // Two boxes have none between them, so neither moves.
  const Case cases[] = {
      // gap (150 - 0 - 80) / 2 = 35: the middle box starts at 55.
      {"spread", {{0, 0, 20, 1}, {30, 0, 10, 1}, {100, 0, 50, 1}}, "horizontal", {{0, 0}, {25, 0}, {0, 0}}},
      // Given out of order: sorted by start, offsets in the given order.
      {"unsorted", {{100, 0, 50, 1}, {0, 0, 20, 1}, {30, 0, 10, 1}}, "horizontal", {{0, 0}, {0, 0}, {25, 0}}},
      // Overlapping: gap (80 - 0 - 140) / 2 = -30, the overlaps come out even.
      {"negative gap", {{0, 0, 50, 1}, {10, 0, 50, 1}, {40, 0, 40, 1}}, "horizontal", {{0, 0}, {10, 0}, {0, 0}}},
      {"vertical", {{0, 0, 1, 10}, {0, 12, 1, 10}, {0, 40, 1, 10}}, "vertical", {{0, 0}, {0, 8}, {0, 0}}},
      {"two boxes", {{0, 0, 10, 10}, {50, 0, 10, 10}}, "horizontal", {{0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(distributeOffsets(c.boxes, c.axis), c.want) << c.name;
}

TEST(Zorder, MovesTheSelectionAndKeepsItsOwnOrder) {
  struct Case {
    const char* mode;
    std::vector<int> selected;
    const char* want;
  };
  // Traced for "forward" with {1, 3}: B passes C and D passes E, giving ACBED. For "backward" with
  // {0, 2}, A is already at the bottom and stays, while C still passes B.
  const Case cases[] = {
      {"front", {1, 3}, "ACEBD"},
      {"back", {1, 3}, "BDACE"},  // their order between them is kept
      {"back", {3, 4}, "DEABC"},
      {"forward", {1, 3}, "ACBED"},
      {"forward", {1, 2}, "ADBCE"},  // a run of adjacent elements moves as a whole
      {"forward", {3, 4}, "ABCDE"},  // the top holds the run under it
      {"forward", {4}, "ABCDE"},
      {"backward", {1, 2}, "BCADE"},
      {"backward", {0, 2}, "ACBDE"},
      {"backward", {0}, "ABCDE"},
      {"front", {}, "ABCDE"},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, as zorder leaves the stack in another order.
    EngineFixture f;
    const auto all = stack(f);
    std::vector<ObjectPtr> pick;
    for (int i : c.selected) pick.push_back(all[static_cast<size_t>(i)]);
    f.engine->selectObjects(pick);
    const int before = f.engine->hpos;
    f.engine->zorder(c.mode);
    EXPECT_EQ(order(*f.engine), c.want) << c.mode << " " << c.selected.size();
    // One step when the order changed, none when it did not.
    EXPECT_EQ(f.engine->hpos, before + (std::string(c.want) == "ABCDE" ? 0 : 1)) << c.mode;
    EXPECT_EQ(f.engine->getSelection().size(), pick.size());
  }
}

TEST(DeleteSelection, TakesLabelsAlongUnbindsConnectorsRenumbersFramesInOneStep) {
  EngineFixture f;
  auto shape = f.addRect(0, 0, 50, 50);
  auto frame1 = f.addRect(100, 0, 50, 50, "transparent", 3, "frame");
  auto frame2 = f.addRect(200, 0, 50, 50, "transparent", 3, "frame");
  frame1->props.set(SceneProp::qsFrameIndex, Json(1));
  frame2->props.set(SceneProp::qsFrameIndex, Json(2));
  auto label = std::make_shared<Textbox>();
  label->props.set(SceneProp::qsId, Json("label001"));
  // The label is tied to the shape only through targetId. It is not selected below, so its removal
  // has to follow from that of its target.
  label->props.set(SceneProp::qsLabel, Json::object({{"targetId", Json(idOf(shape))}}));
  f.engine->canvas.add(label);
  auto connector = f.addRect(300, 0, 10, 10, "transparent", 3, "line");
  // One end is bound to the shape that goes and the other to the frame that stays, so exactly one
  // of the two bindings must be dropped.
  connector->props.set(SceneProp::qsStartBind, Json::object({{"id", Json(idOf(shape))}, {"point", Json("top")}}));
  connector->props.set(SceneProp::qsEndBind, Json::object({{"id", Json(idOf(frame2))}, {"point", Json("top")}}));
  f.engine->commit();
  const int steps = f.engine->hpos;

  f.engine->selectObjects({shape, frame1});
  f.engine->deleteSelection();
  EXPECT_EQ(f.engine->count(), 2);  // frame2, the connector
  EXPECT_EQ(f.engine->findById("label001"), nullptr);
  EXPECT_FALSE(connector->props.has(SceneProp::qsStartBind));
  EXPECT_TRUE(connector->props.has(SceneProp::qsEndBind));
  // With frame 1 gone, the remaining frame moves up from 2 to 1, so the numbers stay without a
  // gap.
  EXPECT_EQ(frame2->props.get(SceneProp::qsFrameIndex)->asNumber(), 1);
  EXPECT_TRUE(f.engine->getSelection().empty());
  EXPECT_EQ(f.engine->hpos, steps + 1);
  f.engine->undo();
  EXPECT_EQ(f.engine->count(), 5);
  ASSERT_NE(f.engine->findById("label001"), nullptr);
  // Looked up again by id, because after an undo the old pointer need not be the object that is in
  // the scene.
  EXPECT_TRUE(f.engine->findById(std::string(connector->props.text(SceneProp::qsId)))->props.has(SceneProp::qsStartBind));

  // Read-only: nothing goes.
  EngineFixture ro;
  auto r = ro.addRect(0, 0, 10, 10);
  ro.engine->selectObjects({r});
  // Set only after the selection is made, so there is something to delete and it is the deletion
  // that holds back.
  ro.engine->viewOnly = true;
  ro.engine->deleteSelection();
  EXPECT_EQ(ro.engine->count(), 1);
}

TEST(DeleteSelection, AGroupTakesTheLabelsOfItsMembersAndUnbindsWhatPointedAtThem) {
  EngineFixture f;
  auto a = f.addRect(0, 0, 20, 20);
  auto b = f.addRect(40, 0, 20, 20);
  auto other = f.addRect(100, 0, 20, 20);
  auto label = std::make_shared<Textbox>();
  // The target is a member, not the group made later. Deleting the group therefore has to look
  // inside it to find this label, and likewise for the binding to the other member below.
  label->props.set(SceneProp::qsLabel, Json::object({{"targetId", Json(idOf(b))}}));
  f.engine->canvas.add(label);
  other->props.set(SceneProp::qsEndBind, Json::object({{"id", Json(idOf(a))}, {"point", Json("c")}}));
  f.engine->selectObjects({a, b});
  f.engine->group();
  ASSERT_EQ(f.engine->getSelection().size(), 1u);
  f.engine->deleteSelection();
  // Two rectangles, their group and the label are gone from the canvas, leaving only the element
  // that pointed at one of them.
  ASSERT_EQ(f.engine->canvas.objects().size(), 1u);
  EXPECT_EQ(f.engine->canvas.objects()[0], other);
  EXPECT_FALSE(other->props.has(SceneProp::qsEndBind));
}

TEST(SelectAll, TakesTheSelectableVisibleElementsAndRecordsNothing) {
  EngineFixture f;
  auto a = f.addRect(0, 0, 10, 10);
  auto hidden = f.addRect(20, 0, 10, 10);
  hidden->visible = false;
  auto locked = f.addRect(40, 0, 10, 10);
  locked->selectable = false;
  auto c = f.addRect(60, 0, 10, 10);
  f.engine->commit();
  const int steps = f.engine->hpos;
  // Listeners must hear of a changed selection even though it adds no undo step.
  const int told = f.notifications;
  f.engine->selectAll();
  EXPECT_EQ(f.engine->getSelection(), (std::vector<ObjectPtr>{a, c}));
  EXPECT_EQ(f.engine->hpos, steps);
  EXPECT_GT(f.notifications, told);

  // Under another tool nothing is selectable.
  f.engine->setTool(ToolId::Rect);
  f.engine->selectAll();
  EXPECT_TRUE(f.engine->getSelection().empty());
}

TEST(Group, FromTheMiddleGoesOnTopAndUngroupGivesTheMembersBackInPlace) {
  EngineFixture f;
  const auto all = stack(f);
  const Box b1 = all[1]->boundingBox();
  const Box b3 = all[3]->boundingBox();
  // A single element is not grouped.
  f.engine->selectObjects({all[1]});
  f.engine->group();
  EXPECT_EQ(order(*f.engine), "ABCDE");

  f.engine->selectObjects({all[1], all[3]});
  const int steps = f.engine->hpos;
  f.engine->group();
  EXPECT_EQ(f.engine->hpos, steps + 1);
  // Five elements less two members plus the group make four.
  ASSERT_EQ(f.engine->canvas.objects().size(), 4u);
  const ObjectPtr g = f.engine->canvas.objects().back();
  EXPECT_EQ(g->props.text(SceneProp::qsKind), "group");
  EXPECT_EQ(g->props.text(SceneProp::qsId).size(), 8u);
  EXPECT_EQ(f.engine->getSelection(), std::vector<ObjectPtr>{g});
  // The group holds the very same objects, in their stacking order, so the pointers in the test
  // stay usable for reading the members' boxes.
  EXPECT_EQ(static_cast<Group&>(*g).objects(), (std::vector<ObjectPtr>{all[1], all[3]}));
  expectNear(all[1]->boundingBox(), b1);
  expectNear(all[3]->boundingBox(), b3);

  // Turned and moved as a whole, the members come out where they were seen.
  g->angle = 90;
  g->left += 7;
  const Box seen1 = all[1]->boundingBox();
  const Box seen3 = all[3]->boundingBox();
  f.engine->ungroup();
  // The members take the group's place at the top, not their former places between A, C and E.
  EXPECT_EQ(order(*f.engine), "ACEBD");
  expectNear(all[1]->boundingBox(), seen1);
  expectNear(all[3]->boundingBox(), seen3);
  EXPECT_EQ(all[1]->group(), nullptr);
  EXPECT_EQ(f.engine->getSelection(), (std::vector<ObjectPtr>{all[1], all[3]}));
  EXPECT_EQ(f.engine->hpos, steps + 2);
}

TEST(Ungroup, LeavesOtherCompositeElementsAlone) {
  EngineFixture f;
  auto a = f.addRect(0, 0, 20, 20);
  auto b = f.addRect(40, 0, 20, 20);
  f.engine->selectObjects({a, b});
  f.engine->group();
  ObjectPtr g = f.engine->getSelection()[0];
  // The object is still a Group by class, but ungroup goes by the recorded kind and so must not
  // take it apart.
  g->props.set(SceneProp::qsKind, Json("arrow"));
  f.engine->ungroup();
  EXPECT_EQ(f.engine->canvas.objects(), std::vector<ObjectPtr>{g});
}

TEST(LayoutSelection, MovesOnlyTargetsAndSelectsThem) {
  EngineFixture f;
  auto a = f.addRect(10, 0, 20, 20);
  auto b = f.addRect(50, 30, 20, 20);
  auto arrow = f.addRect(0, 100, 10, 10, "transparent", 3, "arrow");
  arrow->props.set(SceneProp::qsEndBind, Json::object({{"id", Json(idOf(a))}, {"point", Json("c")}}));
  auto label = std::make_shared<Textbox>();
  label->text = "Start";
  label->props.set(SceneProp::qsLabel, Json::object({{"targetId", Json(idOf(a))}}));
  f.engine->canvas.add(label);
  // The label takes its place on its element.
  f.engine->commit();
  // Read after the commit, since the label is only then at its place and a later difference would
  // come from the alignment.
  const double labelLeft = label->left;
  f.engine->selectObjects({a, b, arrow, label});
  EXPECT_EQ(f.engine->layoutTargets(), (std::vector<ObjectPtr>{a, b}));
  // Two targets: no equal spacing.
  const int steps = f.engine->hpos;
  f.engine->distribute("horizontal");
  EXPECT_EQ(f.engine->hpos, steps);
  f.engine->align("left");
  // The two targets start at 10 and 50, so the common left edge is 10. Had the arrow at 0 been
  // counted, the edge would be 0.
  EXPECT_DOUBLE_EQ(b->boundingBox().left, 10);
  EXPECT_DOUBLE_EQ(arrow->left, 0);
  EXPECT_DOUBLE_EQ(label->left, labelLeft);
  EXPECT_EQ(f.engine->getSelection(), (std::vector<ObjectPtr>{a, b}));
  EXPECT_EQ(f.engine->hpos, steps + 1);
}

TEST(LayoutSelection, AnElementWhosePlaceNoNumberHoldsStaysWhereItIs) {
  // Three rectangles spread over nearly the whole range of numbers: the
  // spread's gap overflows, and what it would give is no place at all.
  EngineFixture f;
  // From -1e308 to beyond 1.7e308 is a span of 2.7e308, more than a double can hold, so the
  // subtraction gives infinity although each position is finite.
  auto low = f.addRect(0, -1e308, 20, 20);
  auto middle = f.addRect(0, 0, 20, 1e308);
  auto high = f.addRect(0, 1.7e308, 20, 20);
  f.engine->commit();
  f.engine->selectObjects({low, middle, high});
  for (const char* axis : {"vertical", "horizontal"}) {
    f.engine->distribute(axis);
    for (const auto& o : {low, middle, high}) {
      EXPECT_TRUE(std::isfinite(o->left) && std::isfinite(o->top)) << axis << " " << o->left << ", " << o->top;
    }
  }
  f.engine->align("centerV");
  for (const auto& o : {low, middle, high}) EXPECT_TRUE(std::isfinite(o->top)) << o->top;
  // What is written loads again as it was written.
  const std::string written = f.engine->serialize();
  EngineFixture g;
  g.engine->loadSceneJSON(written);
  EXPECT_EQ(g.engine->serialize(), written);
}

TEST(Nudge, MovesEachSelectedElementByTheStepInOneUndoStep) {
  EngineFixture f;
  auto a = f.addRect(0, 0, 20, 20);
  auto b = f.addRect(50, 0, 20, 20);
  f.engine->commit();
  f.engine->canvas.setViewportTransform({3, 0, 0, 3, 0, 0});  // the step is in scene units
  f.engine->selectObjects({a, b});
  const struct {
    double dx, dy;
  } steps[] = {{0, -1}, {10, 0}, {-10, 0}, {0, 10}};
  // The running sums are the expected places: y goes -1, -1, -1, 9, while x returns to 0 after the
  // third step.
  double x = 0, y = 0;
  for (const auto& s : steps) {
    const int before = f.engine->hpos;
    f.engine->nudge(s.dx, s.dy);
    x += s.dx;
    y += s.dy;
    EXPECT_DOUBLE_EQ(a->left, x);
    EXPECT_DOUBLE_EQ(b->left, 50 + x);
    EXPECT_DOUBLE_EQ(a->top, y);
    EXPECT_EQ(f.engine->hpos, before + 1);
  }
  EXPECT_EQ(f.engine->getSelection().size(), 2u);
  // One undo takes back the last press only.
  f.engine->undo();
  // Taking back the last step of 10 brings the top from 9 to -1; had the presses been joined into
  // one step, it would be 0.
  EXPECT_DOUBLE_EQ(f.engine->canvas.objects()[0]->top, -1);
}

TEST(FlipSelection, MirrorsEachElementAboutItsOwnCentre) {
  EngineFixture f;
  auto a = f.addRect(0, 0, 20, 20);
  a->angle = 30;
  auto m1 = f.addRect(100, 0, 20, 20);
  auto m2 = f.addRect(160, 40, 20, 20);
  f.engine->selectObjects({m1, m2});
  f.engine->group();
  const ObjectPtr g = f.engine->getSelection()[0];
  const Point ca = a->centerPoint();
  const Point cg = g->centerPoint();
  // Taken before the flip, as the member's box in the scene changes with its group.
  const Point member1 = m1->boundingBox().center();
  f.engine->selectObjects({a, g});
  const int steps = f.engine->hpos;
  f.engine->flipSelection("h");
  EXPECT_EQ(f.engine->hpos, steps + 1);
  EXPECT_TRUE(a->flipX);
  EXPECT_TRUE(g->flipX);
  EXPECT_FALSE(a->flipY);
  EXPECT_NEAR(a->centerPoint().x, ca.x, 1e-9);
  EXPECT_NEAR(g->centerPoint().y, cg.y, 1e-9);
  // The group's members change sides about its centre.
  EXPECT_NEAR(m1->boundingBox().center().x, 2 * cg.x - member1.x, 1e-6);
  f.engine->flipSelection("v");
  EXPECT_TRUE(a->flipY);
  // A flip toggles, so a second one in the same direction restores the first state and leaves the
  // vertical flip alone.
  f.engine->flipSelection("h");
  EXPECT_FALSE(a->flipX);
}

}  // namespace
}  // namespace qs
