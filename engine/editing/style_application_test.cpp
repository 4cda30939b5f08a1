/*
 * Checks how a partial style reaches the selected elements, going through the engine's setStyle
 * instead of calling Editing directly. Each test builds a small scene, selects elements, applies
 * JSON keys and reads the elements back. The history position hpos is noted beforehand, and its
 * growth shows how many undo steps the calls left. Rebuilt arrows are looked up again by id,
 * because the pointer held by the test still names the replaced object.
 */
#include <gtest/gtest.h>

#include "canvas/group.h"
#include "canvas/rect.h"
#include "canvas/text.h"
#include "connectors/arrow_geometry.h"
#include "core/test_engine.h"
#include "editing/editing.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// The text gets a fill colour but no text box, so a test can tell whether a box was added by a
// style or by its own setup.
std::shared_ptr<IText> addText(EngineFixture& f, double left, double top) {
  auto t = std::make_shared<IText>();
  t->left = left;
  t->top = top;
  t->text = "Hello";
  t->fontSize = 20;
  t->fill = Paint::colour("#ffffff");
  f.engine->tag(*t, "text");
  f.engine->canvas.add(t);
  return t;
}

std::shared_ptr<Group> addArrow(EngineFixture& f) {
  ArrowOptions o;
  o.x1 = 0, o.y1 = 0, o.x2 = 100, o.y2 = 0;
  o.stroke = "#f0f0f4";
  auto arrow = buildArrow(o);
  f.engine->tag(*arrow, "arrow");
  // The target is a made-up id that no test adds to the canvas; only the survival of the binding
  // record matters.
  arrow->props.set(SceneProp::qsStartBind, Json::object({{"id", Json("shapeAAA")}, {"point", Json("right")}}));
  f.engine->canvas.add(arrow);
  return arrow;
}

TEST(StyleApplication, EachKindTakesTheKeysThatReachIt) {
  EngineFixture f;
  auto rect = f.addRect(0, 0, 40, 40);
  auto text = addText(f, 100, 0);
  auto pencil = f.addRect(200, 0, 40, 40, "#123456", 1, "pencil");
  // The pencil element has a fill and no stroke, so the test can tell whether a stroke colour adds
  // an outline or overwrites the ink.
  pencil->stroke = Paint::null();
  auto m1 = f.addRect(300, 0, 20, 20);
  auto m2 = f.addRect(340, 0, 20, 20);
  auto group = std::make_shared<Group>();
  // addRect puts its rectangle on the canvas, so both are taken off before they become members;
  // otherwise they would stand there twice, alone and inside the group.
  f.engine->canvas.remove(m1.get());
  f.engine->canvas.remove(m2.get());
  group->addMembers({m1, m2});
  group->fitToMembers();
  f.engine->tag(*group, "group");
  f.engine->canvas.add(group);
  f.engine->commit();
  f.engine->selectObjects({rect, text, pencil, group});
  const int steps = f.engine->hpos;

  f.engine->setStyle(parseJson(R"({"stroke":"#ff0000"})").value);
  EXPECT_EQ(rect->stroke.text, "#ff0000");
  EXPECT_EQ(text->fill.text, "#ff0000");  // a text's colour, and no outline
  EXPECT_TRUE(text->stroke.isNull());
  EXPECT_EQ(text->strokeWidth, 0);
  EXPECT_EQ(pencil->fill.text, "#123456");  // the ink stays, an outline comes
  EXPECT_EQ(pencil->stroke.text, "#ff0000");
  EXPECT_EQ(group->stroke.text, "#ff0000");
  // The group's own stroke changes while its members keep the colour they were made with.
  EXPECT_EQ(m1->stroke.text, "#f0f0f4");  // members keep their look
  EXPECT_EQ(f.engine->hpos, steps + 1);

  f.engine->setStyle(parseJson(R"({"fill":"#00ff00","fillHatch":"solid"})").value);
  EXPECT_EQ(rect->fill.text, "#00ff00");
  EXPECT_EQ(rect->props.text(SceneProp::qsFillColor), "#00ff00");
  EXPECT_EQ(rect->props.text(SceneProp::qsFillHatch), "solid");
  // The text still has the red from the stroke call, because fills skip texts.
  EXPECT_EQ(text->fill.text, "#ff0000");
  // Only the hatch is given, so the colour comes from the engine's style. The result is
  // transparent although that style still holds #00ff00.
  f.engine->setStyle(parseJson(R"({"fillHatch":"none"})").value);
  EXPECT_EQ(rect->fill.text, "transparent");
  EXPECT_EQ(rect->props.text(SceneProp::qsFillHatch), "none");

  f.engine->setStyle(parseJson(R"({"strokeWidth":6,"lineStyle":"dashed","opacity":0.5,"cornerRadius":9,"fontSize":30})").value);
  EXPECT_EQ(rect->strokeWidth, 6);
  // The expected dash is laid out for the new width 6, which shows that the width was applied
  // before the dash.
  EXPECT_EQ(rect->strokeDashArray, DrawingEngine::lineDash("dashed", 6));
  EXPECT_EQ(rect->opacity, 0.5);
  EXPECT_EQ(rect->rx, 9);
  EXPECT_EQ(text->fontSize, 30);
  EXPECT_EQ(text->opacity, 0.5);
  f.engine->setStyle(parseJson(R"({"lineStyle":"solid"})").value);
  EXPECT_FALSE(rect->strokeDashArray.has_value());
  // Five setStyle calls were made since steps was noted, and each left exactly one step although
  // four elements were selected.
  EXPECT_EQ(f.engine->hpos, steps + 5);
  // The selection is the same set of elements.
  EXPECT_EQ(f.engine->getSelection().size(), 4u);
}

TEST(StyleApplication, ABoundArrowIsRebuiltKeepsItsIdBindingsAndPlace) {
  EngineFixture f;
  // The neighbours below and above the arrow put it at index 1, so a rebuilt arrow added on top
  // would be noticed.
  auto under = f.addRect(0, 0, 10, 10);
  auto arrow = addArrow(f);
  auto over = f.addRect(50, 50, 10, 10);
  f.engine->commit();
  const std::string id(arrow->props.text(SceneProp::qsId));
  f.engine->selectObjects({under, arrow, over});
  const int steps = f.engine->hpos;
  f.engine->setStyle(parseJson(R"({"stroke":"#00aaff","strokeWidth":5,"lineStyle":"dotted"})").value);
  CanvasObject* rebuilt = f.engine->findById(id);
  ASSERT_NE(rebuilt, nullptr);
  // A different address proves that the arrow was swapped for a new object and not edited in
  // place.
  EXPECT_NE(rebuilt, arrow.get());
  EXPECT_EQ(f.engine->canvas.indexOf(rebuilt), 1);
  EXPECT_EQ(rebuilt->props.text(SceneProp::qsKind), "arrow");
  EXPECT_EQ(rebuilt->props.get(SceneProp::qsStartBind)->find("id")->asString(), "shapeAAA");
  const CanvasObject* shaft = arrowShaftOf(*rebuilt);
  ASSERT_NE(shaft, nullptr);
  EXPECT_EQ(shaft->stroke.text, "#00aaff");
  EXPECT_EQ(shaft->strokeWidth, 5);
  // Width and line style arrive in the same call, and the dash must be made for 5, not for the
  // arrow's former weight.
  EXPECT_EQ(shaft->strokeDashArray, DrawingEngine::lineDash("dotted", 5));
  const auto ends = arrowEnds(*rebuilt);
  ASSERT_TRUE(ends);
  // The far end was built at x 100, so the rebuild must not move or shorten the arrow.
  EXPECT_NEAR(ends->p2.x, 100, 1e-6);
  EXPECT_EQ(f.engine->getSelection().size(), 3u);
  EXPECT_EQ(f.engine->hpos, steps + 1);
}

TEST(StyleApplication, SloppinessComesFirstAndTheWholeChangeIsOneStep) {
  EngineFixture f;
  auto rect = f.addRect(0, 0, 40, 40);
  f.engine->commit();
  f.engine->selectObjects({rect});
  const int steps = f.engine->hpos;
  f.engine->setStyle(parseJson(R"({"sloppiness":2,"stroke":"#abcdef"})").value);
  // Sloppiness and stroke go through two passes of applyStyleToSelection, yet only the inner one
  // commits.
  EXPECT_EQ(f.engine->hpos, steps + 1);
  // The rectangle may have been made anew for the sloppiness, so the element is read from the
  // selection and not through rect.
  ASSERT_EQ(f.engine->getSelection().size(), 1u);
  EXPECT_EQ(f.engine->getSelection()[0]->stroke.text, "#abcdef");
  // Keys that reach no element record nothing; nothing selected does nothing.
  f.engine->setStyle(parseJson(R"({"splineTension":0.9})").value);
  EXPECT_EQ(f.engine->hpos, steps + 1);
  f.engine->selectObjects({});
  f.engine->setStyle(parseJson(R"({"stroke":"#000000"})").value);
  // With nothing selected the style function returns before its commit, so the position stays put.
  EXPECT_EQ(f.engine->hpos, steps + 1);
}

TEST(StyleApplication, ATextBoxTakesItsFieldsAndALabelItsPreferredSize) {
  EngineFixture f;
  auto text = addText(f, 0, 0);
  text->backgroundColor = "#222222";
  // The label record starts at 16 and must follow the text to 24, as both sizes are stored
  // separately.
  text->props.set(SceneProp::qsLabel, Json::object({{"targetId", Json("shapeAAA")}, {"fontSize", Json(16)}}));
  f.engine->selectObjects({text});
  // The centre is compared and not the corner, since the larger font and the new box may change
  // the text's extent.
  const Point centre = text->centerPoint();
  f.engine->setStyle(parseJson(R"({"textFrame":true,"calloutShape":"pill","stroke":"#ff00ff","fontSize":24})").value);
  const Json* box = text->props.get(SceneProp::qsTextBox);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->find("frame")->asBool());
  // The keys change names on their way into the box: calloutShape becomes shape, and stroke
  // becomes color.
  EXPECT_EQ(box->find("shape")->asString(), "pill");
  EXPECT_EQ(box->find("color")->asString(), "#ff00ff");
  EXPECT_EQ(text->props.get(SceneProp::qsLabel)->find("fontSize")->asNumber(), 24);
  EXPECT_EQ(text->backgroundColor, "");
  EXPECT_NEAR(text->centerPoint().x, centre.x, 1e-9);
  // An unboxed text gets no box from a colour alone.
  auto plain = addText(f, 100, 0);
  f.engine->selectObjects({plain});
  f.engine->setStyle(parseJson(R"({"stroke":"#00ff00"})").value);
  EXPECT_FALSE(plain->props.has(SceneProp::qsTextBox));
}

}  // namespace
}  // namespace qs
