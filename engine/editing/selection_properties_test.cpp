/*
 * Checks the JSON record built from a selection and the undo behaviour of StyleGesture. Each test
 * makes its own engine through EngineFixture, puts elements on the canvas, selects them and reads
 * the record back. The gesture tests work on the engine's history size and its suppressHistory
 * flag instead.
 */
#include "editing/selection_properties.h"

#include <gtest/gtest.h>

#include "canvas/group.h"
#include "canvas/text.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// The three elements differ in each compared value somewhere, so every column must end with two
// entries.
TEST(SelectionProperties, RowsReadEachElementsOwnValues) {
  EngineFixture f;
  auto a = f.addRect(0, 0, 50, 50, "#ff0000", 3);
  // Fill and weight first differ at this second element, so "transparent" and 6 take the second
  // places and the text's values are not kept.
  auto b = f.addRect(100, 0, 50, 50, "transparent", 6);
  b->strokeDashArray = std::vector<double>{14, 9};
  b->opacity = 0.5;
  auto t = std::make_shared<IText>();
  t->fill = Paint::colour("#123456");
  // The stroke differs from the fill on purpose: the expected colour column holds #123456, which
  // shows that the stroke was not used.
  t->stroke = Paint::colour("#999999");
  t->fontSize = 23;
  f.engine->tag(*t, "text");
  f.engine->canvas.add(t);
  f.engine->selectObjects({a, b, t});
  const Json p = selectionProperties(*f.engine);
  EXPECT_EQ(*p.find("count"), Json(3));
  EXPECT_EQ(toJsonText(*p.find("kinds")), R"(["rect","text"])");
  // Each value: the first element's, then the first that differs. A
  // text's colour is its fill.
  EXPECT_EQ(toJsonText(*p.find("compared")),
            R"({"colour":["#f0f0f4","#123456"],"fill":["#ff0000","transparent"],"weight":[3,6],"opacity":[1,0.5],)"
            R"("dash":[null,[14,9]],"height":[null,23]})");
  // The first element's fill, and the first text found anywhere.
  const Json* first = p.find("first");
  EXPECT_EQ(*first->find("fill"), Json("#ff0000"));
  EXPECT_EQ(*first->find("hasFill"), Json(true));
  EXPECT_EQ(*p.find("text")->find("fontSize"), Json(23));
  // The single record exists only for a selection of exactly one, and three elements are selected
  // here.
  EXPECT_TRUE(p.find("single")->isNull());
}

TEST(SelectionProperties, AgreeingElementsKeepOneValueEach) {
  EngineFixture f;
  std::vector<ObjectPtr> all;
  for (int i = 0; i < 50; ++i) all.push_back(f.addRect(i * 60, 0, 50, 50));
  auto e = std::make_shared<Ellipse>();
  // Stroke, weight and fill are set to agree with the rectangles, so only the kinds may differ;
  // any mismatch would put a second value in a column.
  e->stroke = Paint::colour("#f0f0f4");
  e->strokeWidth = 3;
  e->fill = Paint::colour("transparent");
  f.engine->canvas.add(e);  // no qsKind: its type name stands for it
  all.push_back(e);
  f.engine->selectObjects(all);
  const Json p = selectionProperties(*f.engine);
  EXPECT_EQ(toJsonText(*p.find("kinds")), R"(["rect","Ellipse"])");
  for (const char* column : {"colour", "fill", "weight", "opacity", "dash", "height"}) {
    EXPECT_EQ(p.find("compared")->find(column)->asArray().size(), 1u) << column;
  }
  // Fifty rectangles and one ellipse, none of them a label or bound at an end, give 51.
  EXPECT_EQ(*p.find("layoutTargets"), Json(51));
}

TEST(SelectionProperties, AnArrowShowsItsShaftAndItsOwnRecord) {
  EngineFixture f;
  auto group = std::make_shared<Group>();
  auto shaft = testing_support::strokePath("shaft001", {{0, 0}, {100, 0}});
  // Weight and colour are set on the shaft and not on the group, so reading them back proves that
  // the first member was consulted.
  shaft->strokeWidth = 6;
  shaft->stroke = Paint::colour("#14b8a6");
  group->addMembers({shaft});
  f.engine->tag(*group, "arrow");
  // The arrow's level is stored under "sloppiness", and the record must report that 2 as "level".
  group->props.set(SceneProp::qsArrow, parseJson(R"({"startCap":"dot","endCap":"open","sloppiness":2})").value);
  f.engine->canvas.add(group);
  f.engine->selectObjects({group});
  const Json p = selectionProperties(*f.engine);
  const Json* first = p.find("first");
  EXPECT_EQ(*first->find("stroke"), Json("#14b8a6"));
  EXPECT_EQ(*first->find("strokeWidth"), Json(6));
  EXPECT_EQ(*first->find("level"), Json(2));
  EXPECT_EQ(*p.find("arrow")->find("startCap"), Json("dot"));
  const Json* single = p.find("single");
  ASSERT_TRUE(single->isObject());
  EXPECT_EQ(*single->find("canLabel"), Json(true));
  EXPECT_EQ(*single->find("label"), Json(false));
}

TEST(SelectionProperties, NothingSelectedGivesEmptyRows) {
  EngineFixture f;
  f.addRect(0, 0, 50, 50);
  const Json p = selectionProperties(*f.engine);
  EXPECT_EQ(*p.find("count"), Json(0));
  // The rectangle on the canvas is not selected, so the columns stay empty arrays while the
  // per-element records are null.
  EXPECT_EQ(toJsonText(*p.find("compared")->find("colour")), "[]");
  EXPECT_TRUE(p.find("first")->isNull());
  EXPECT_TRUE(p.find("text")->isNull());
}

TEST(StyleGesture, ManyStyleChangesLeaveOneUndoStep) {
  EngineFixture f;
  auto r = f.addRect(0, 0, 50, 50);
  f.engine->commit();
  // The size is taken after a first commit, so the later differences count only what the gesture
  // adds.
  const size_t before = f.engine->history.size();
  f.engine->selectObjects({r});
  StyleGesture gesture;
  gesture.begin(*f.engine);
  for (double o : {0.9, 0.8, 0.7, 0.6}) {
    r->opacity = o;  // what applying the style does to the element
    // Each of these four commits falls inside the gesture and must leave the history size as it
    // was.
    f.engine->commit();
  }
  EXPECT_EQ(f.engine->history.size(), before);
  gesture.end(*f.engine);
  EXPECT_EQ(f.engine->history.size(), before + 1);
  EXPECT_FALSE(f.engine->suppressHistory);
  // Ending twice records nothing more.
  gesture.end(*f.engine);
  EXPECT_EQ(f.engine->history.size(), before + 1);
}

TEST(StyleGesture, AHistoryHeldElsewhereStaysHeld) {
  EngineFixture f;
  // The flag is already set before begin, as during a load, so the gesture must not take
  // ownership.
  f.engine->suppressHistory = true;
  StyleGesture gesture;
  gesture.begin(*f.engine);
  EXPECT_FALSE(gesture.active());
  gesture.end(*f.engine);
  // Had end cleared the flag, the outer holder would lose its suppression halfway through its own
  // work.
  EXPECT_TRUE(f.engine->suppressHistory);
}

}  // namespace
}  // namespace qs
