/*
 * Tests how canvas objects keep their own properties, where placement puts them and what they
 * draw. The property tests fill an AppProps, then walk, copy, pack and read it back, watching both
 * values and addresses. The placement tests set plain fields on an object and compare its centre,
 * matrix and box with figures worked out by hand. The rendering tests draw into a DisplayList and
 * read back its flat run of numbers, in which each op code is followed by its operands and colours
 * are indexes into a separate list of strings.
 */
#include "canvas/object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "canvas/canvas.h"
#include "canvas/circle.h"
#include "canvas/display_list.h"
#include "canvas/group.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "canvas/rect.h"
#include "canvas/triangle.h"
#include "common/packed_text.h"
#include "common/test_helpers.h"

namespace qs {
namespace {

using testing_support::expectNear;

// Builds a rectangle placed by its centre, the default origin. The stroke width is zeroed because
// the default of 1 would add to the box and shift the expected figures.
std::shared_ptr<Rect> rect(double left, double top, double w, double h) {
  auto r = std::make_shared<Rect>();
  r->left = left;
  r->top = top;
  r->width = w;
  r->height = h;
  r->strokeWidth = 0;
  return r;
}

TEST(AppProps, AreWalkedInTheirOrderWhateverOrderTheyWereSetIn) {
  AppProps props;
  props.set(SceneProp::qsOrigin, Json(3));
  props.set(SceneProp::qsTextBox, Json(1));
  props.set(SceneProp::isGuide, Json(4));
  props.set(SceneProp::qsId, Json("a"));
  // Setting a property a second time replaces its value in place, so the walk below meets
  // qsTextBox once, holding 2.
  props.set(SceneProp::qsTextBox, Json(2));
  props.erase(SceneProp::qsOrigin);
  // Erasing a property that was never set does nothing.
  props.erase(SceneProp::qsKind);
  std::vector<std::pair<SceneProp, Json>> seen;
  props.forEach([&](SceneProp p, const Json& v) { seen.emplace_back(p, v); });
  const std::vector<std::pair<SceneProp, Json>> want{{SceneProp::qsTextBox, Json(2)}, {SceneProp::qsId, Json("a")}, {SceneProp::isGuide, Json(4)}};
  EXPECT_EQ(seen, want);
  EXPECT_FALSE(props.has(SceneProp::qsOrigin));
  EXPECT_EQ(props.text(SceneProp::qsId), "a");
  // qsTextBox holds a number here, and text() answers with the empty text for a value that is not
  // text.
  EXPECT_EQ(props.text(SceneProp::qsTextBox), "");
}

TEST(AppProps, AValueStaysInPlaceWhileOthersComeAndGoAndACopyIsItsOwn) {
  AppProps props;
  props.set(SceneProp::qsSloppy, Json::object({{"level", Json(1)}}));
  const Json* sloppy = props.get(SceneProp::qsSloppy);
  // Puts a node in the list for every other property, so nodes are linked in on both sides of
  // wherever qsSloppy stands. The address taken above must survive that.
  for (size_t i = 0; i < kScenePropCount; ++i) {
    if (static_cast<SceneProp>(i) != SceneProp::qsSloppy) props.set(static_cast<SceneProp>(i), Json(static_cast<int>(i)));
  }
  props.erase(SceneProp::qsTextBox);
  props.erase(SceneProp::isGuide);
  EXPECT_EQ(props.get(SceneProp::qsSloppy), sloppy);
  EXPECT_EQ(*sloppy, Json::object({{"level", Json(1)}}));

  // The copy has nodes of its own, so a change inside a nested value or an erase on it must not
  // reach the source.
  AppProps copy = props;
  copy.get(SceneProp::qsSloppy)->set("level", Json(2));
  copy.erase(SceneProp::qsId);
  EXPECT_EQ(props.get(SceneProp::qsSloppy)->find("level")->asNumber(), 1);
  EXPECT_TRUE(props.has(SceneProp::qsId));
  // Assigns over a copy that has already diverged: level goes from 2 back to 1, and the value
  // still lives at an address other than the source's.
  copy = props;
  EXPECT_EQ(copy.get(SceneProp::qsSloppy)->find("level")->asNumber(), 1);
  EXPECT_NE(copy.get(SceneProp::qsSloppy), sloppy);
}

TEST(AppProps, ValuesPutAwayReadBackAsTheyWereAndOnlyTheOutlineRecordsArePutAway) {
  const Json sloppy = Json::object({{"level", Json(1)}, {"pts", Json::array({Json::object({{"x", Json(0.5)}, {"y", Json(-2)}})})}, {"seed", Json(7)}});
  // A non-ASCII letter, a quote, a backslash, null and true check that packing loses nothing that
  // JSON text has to escape or spell out.
  const Json poly = Json::array({Json(1), Json("\u00e9\"\\"), Json(nullptr), Json(true)});
  const Json line = Json::object({{"seed", Json(3)}});
  AppProps props;
  props.set(SceneProp::qsSloppy, sloppy);
  props.set(SceneProp::qsPoly, poly);
  // qsOrigin is given a text, which pack() leaves as it is, since it puts away lists and objects.
  props.set(SceneProp::qsOrigin, Json("not a list"));
  // An object, yet qsLine is not one of the outline properties, so it too stays held as a value.
  props.set(SceneProp::qsLine, line);
  props.set(SceneProp::qsId, Json("a"));
  props.pack();
  EXPECT_TRUE(props.anyPacked());
  std::vector<std::pair<SceneProp, std::string>> held;
  // A null value pointer marks a property that is put away; its packed text then comes as the
  // third argument.
  props.forEachHeld([&](SceneProp p, const Json* v, std::string_view packed) {
    held.emplace_back(p, v ? "value " + toJsonText(*v) : "put away " + unpackedText(packed));
  });
  const std::vector<std::pair<SceneProp, std::string>> want{
      {SceneProp::qsLine, "value " + toJsonText(line)},
      {SceneProp::qsId, "value \"a\""},
      {SceneProp::qsPoly, "put away " + toJsonText(poly)},
      {SceneProp::qsSloppy, "put away " + toJsonText(sloppy)},
      {SceneProp::qsOrigin, "value \"not a list\""},
  };
  EXPECT_EQ(held, want);
  // The node of a packed value does hold a string, but that is the packed form, and text() must
  // not hand it out as the property's text.
  EXPECT_EQ(props.text(SceneProp::qsSloppy), "");
  EXPECT_EQ(props.text(SceneProp::qsId), "a");

  // A copy, whether of a value put away or not, leaves it put away.
  EXPECT_EQ(props.copyOf(SceneProp::qsSloppy), sloppy);
  EXPECT_EQ(props.copyOf(SceneProp::qsLine), line);
  EXPECT_EQ(props.copyOf(SceneProp::qsCrop), std::nullopt);
  AppProps copy = props;
  EXPECT_TRUE(copy.anyPacked());
  // Reading back in the copy unpacks the copy's node alone. Its qsSloppy stays packed until the
  // last line of the test.
  EXPECT_EQ(*copy.get(SceneProp::qsPoly), poly);

  // Read back, a value stays in its place until it is put away again.
  const Json* read = std::as_const(props).get(SceneProp::qsSloppy);
  EXPECT_EQ(*read, sloppy);
  props.set(SceneProp::qsCrop, Json(1));
  EXPECT_EQ(std::as_const(props).get(SceneProp::qsSloppy), read);
  // A change made through the pointer has to be in the text that the next pack() writes, not lost
  // to the text packed earlier.
  props.get(SceneProp::qsSloppy)->set("level", Json(2));
  props.pack();
  EXPECT_EQ(props.get(SceneProp::qsSloppy)->find("level")->asNumber(), 2);
  EXPECT_EQ(*props.get(SceneProp::qsPoly), poly);
  // The two reads above unpacked both outline values, so nothing is left put away.
  EXPECT_FALSE(props.anyPacked());
  // A value set in place of one put away is the value.
  props.pack();
  // The node was packed a moment ago. Setting must also drop that mark, or the 5 would be taken
  // for packed text.
  props.set(SceneProp::qsPoly, Json(5));
  EXPECT_EQ(props.copyOf(SceneProp::qsPoly), Json(5));
  // The copy was made before level became 2, so it still unpacks to the first value.
  EXPECT_EQ(*copy.get(SceneProp::qsSloppy), sloppy);
}

TEST(Placement, OriginsNameTheirPointOfTheBox) {
  struct Case {
    OriginX ox;
    OriginY oy;
    Point centre;
  };
  // With (left, top) at (10, 20) and a box of 100 by 50, a left origin puts the centre at 10 + 50
  // = 60 and a right one at 10 - 50 = -40. Top gives 20 + 25 = 45 and bottom 20 - 25 = -5.
  const Case cases[] = {
      {OriginX::Left, OriginY::Top, {60, 45}},     {OriginX::Center, OriginY::Center, {10, 20}},
      {OriginX::Right, OriginY::Bottom, {-40, -5}}, {OriginX::Left, OriginY::Bottom, {60, -5}},
  };
  for (const Case& c : cases) {
    auto r = rect(10, 20, 100, 50);
    r->originX = c.ox;
    r->originY = c.oy;
    expectNear(r->centerPoint(), c.centre);
    // Setting the centre back gives the same left and top.
    r->setCenterPoint(c.centre);
    EXPECT_NEAR(r->left, 10, 1e-9);
    EXPECT_NEAR(r->top, 20, 1e-9);
  }
}

TEST(Placement, TheCentreTurnsAboutTheOriginPoint) {
  auto r = rect(0, 0, 100, 50);
  r->originX = OriginX::Left;
  r->originY = OriginY::Top;
  r->angle = 90;
  // Unturned, the centre would be at (50, 25). A turn of 90 takes (x, y) to (-y, x), hence (-25,
  // 50).
  expectNear(r->centerPoint(), {-25, 50});
  // The own matrix maps the top-left corner back onto (left, top).
  expectNear(r->ownMatrix().apply({-50, -25}), {0, 0});
}

TEST(Placement, ScaleFlipsAndStrokeEnterTheBox) {
  auto r = rect(0, 0, 100, 50);
  r->originX = OriginX::Left;
  r->originY = OriginY::Top;
  r->strokeWidth = 10;
  r->scaleX = 2;
  // The stroke scales with the object: (100 + 10) * 2 = 220 across and 50 + 10 = 60 down.
  EXPECT_EQ(r->boxSize(), (Point{220, 60}));
  r->strokeUniform = true;
  // A uniform stroke is added after scaling: 100 * 2 + 10 = 210 across.
  EXPECT_EQ(r->boxSize(), (Point{210, 60}));
  r->strokeUniform = false;
  r->flipX = true;
  // A flip mirrors the geometry about the centre, not the box.
  expectNear(r->ownMatrix().apply({55, 0}), {0, 30});
  // The centre is at (110, 30), so the stroke's right edge at x = 55 is mirrored to 110 - 110 = 0,
  // while the box still runs from 0 to 220.
  EXPECT_EQ(r->boundingBox(), (Box{0, 0, 220, 60}));
}

TEST(Placement, SkewWidensTheBoxToTheSkewedCorners) {
  auto r = rect(0, 0, 100, 100);
  // The tangent of 45 is 1, so a point moves sideways by its own y. The corners at y = 50 and y =
  // -50 shift by 50 in opposite directions, which widens the box from 100 to 200 and leaves its
  // height alone.
  r->skewX = 45;
  const Point size = r->boxSize();
  EXPECT_NEAR(size.x, 200, 1e-9);
  EXPECT_NEAR(size.y, 100, 1e-9);
  const Matrix m = r->ownMatrix();
  expectNear(m.apply({0, 50}), {50, 50});
}

TEST(Placement, GroupMembersLandThroughTheGroupsMatrix) {
  auto g = std::make_shared<Group>();
  g->left = 100;
  g->top = 100;
  g->width = 40;
  g->height = 40;
  g->angle = 90;
  g->scaleX = 2;
  g->scaleY = 2;
  auto m = rect(10, 0, 4, 4);
  g->addMembers({m});
  EXPECT_EQ(m->group(), g.get());
  // (10, 0) in the group's plane: scaled to (20, 0), turned to (0, 20).
  expectNear(m->sceneMatrix().apply({0, 0}), {100, 120});
  const Box box = m->boundingBox();
  // The member's side of 4 is doubled by the group's scale, and a quarter turn leaves the upright
  // box of a square unchanged.
  EXPECT_NEAR(box.width, 8, 1e-9);
  expectNear(box.center(), {100, 120});
}

TEST(Placement, FittingAGroupKeepsItsMembersWhereTheyWere) {
  auto g = std::make_shared<Group>();
  g->left = 0;
  g->top = 0;
  g->angle = 30;
  auto a = rect(10, 10, 10, 10);
  auto b = rect(50, 30, 10, 10);
  g->addMembers({a, b});
  const Point beforeA = a->sceneMatrix().apply({0, 0});
  const Point beforeB = b->sceneMatrix().apply({0, 0});
  g->fitToMembers();
  // The members cover 5 to 55 across and 5 to 35 down, hence 50 by 30. The middle of that box,
  // (30, 20), is not the group's origin, and with the group turned by 30 any shift that ignored
  // the angle would show in the scene points compared below.
  EXPECT_NEAR(g->width, 50, 1e-9);
  EXPECT_NEAR(g->height, 30, 1e-9);
  expectNear(a->sceneMatrix().apply({0, 0}), beforeA);
  expectNear(b->sceneMatrix().apply({0, 0}), beforeB);
}

// Reads the op codes of a display list, skipping operands.
std::vector<DrawOp> opCodes(const DisplayList& list) {
  // Operand count for each op of fixed length. Stroke is absent because its length varies, and
  // at() throws for any other op not listed, so a new op needs an entry here.
  static const std::map<DrawOp, int> operands = {
      {DrawOp::Save, 0},        {DrawOp::Restore, 0},   {DrawOp::Transform, 6},   {DrawOp::Alpha, 1},
      {DrawOp::Composite, 1},   {DrawOp::BeginPath, 0}, {DrawOp::MoveTo, 2},      {DrawOp::LineTo, 2},
      {DrawOp::CurveTo, 6},     {DrawOp::QuadTo, 4},    {DrawOp::ClosePath, 0},   {DrawOp::Ellipse, 7},
      {DrawOp::FillColour, 2},  {DrawOp::FillPattern, 9}, {DrawOp::FillText, 6},  {DrawOp::DrawPicture, 9},
      {DrawOp::FillRect, 5},    {DrawOp::MarkBase, 0},
  };
  std::vector<DrawOp> out;
  const auto& ops = list.ops();
  for (size_t i = 0; i < ops.size();) {
    const auto code = static_cast<DrawOp>(static_cast<int>(ops[i]));
    out.push_back(code);
    // The eighth number after a Stroke code is its count of dash lengths, which follow it. With
    // dashes {4, 2} the op takes 9 + 2 = 11 numbers.
    if (code == DrawOp::Stroke) {
      i += 9 + static_cast<size_t>(ops[i + 8]);
    } else {
      i += 1 + static_cast<size_t>(operands.at(code));
    }
  }
  return out;
}

TEST(Rendering, PaintFirstDecidesTheOrderOfFillAndStroke) {
  auto r = rect(0, 0, 10, 10);
  r->fill = Paint::colour("#ff0000");
  r->stroke = Paint::colour("#0000ff");
  r->strokeWidth = 2;
  DisplayList list;
  r->render(list);
  auto codes = opCodes(list);
  auto fillAt = std::find(codes.begin(), codes.end(), DrawOp::FillColour);
  auto strokeAt = std::find(codes.begin(), codes.end(), DrawOp::Stroke);
  ASSERT_NE(fillAt, codes.end());
  ASSERT_NE(strokeAt, codes.end());
  EXPECT_LT(fillAt, strokeAt);
  r->paintFirst = PaintFirst::Stroke;
  // render() appends, so without clearing, the first drawing's ops would still be found first.
  list.clear();
  r->render(list);
  codes = opCodes(list);
  EXPECT_GT(std::find(codes.begin(), codes.end(), DrawOp::FillColour), std::find(codes.begin(), codes.end(), DrawOp::Stroke));
}

TEST(Rendering, PaintThatDrawsNothingIsLeftOut) {
  // Covers both a missing paint and colour texts that put nothing on the canvas. The stroke is
  // left at its default of null.
  for (Paint fill : {Paint::null(), Paint::colour(""), Paint::colour("transparent"), Paint::colour("none")}) {
    auto r = rect(0, 0, 10, 10);
    r->fill = fill;
    DisplayList list;
    r->render(list);
    const auto codes = opCodes(list);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), DrawOp::FillColour), 0);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), DrawOp::Stroke), 0);
  }
  auto hidden = rect(0, 0, 10, 10);
  hidden->visible = false;
  DisplayList list;
  hidden->render(list);
  // A hidden object adds no ops at all, not even a save or a transform.
  EXPECT_TRUE(list.ops().empty());
}

TEST(Rendering, RoundedCornersUseTheirControlPointsAndAreLimitedToHalfTheSides) {
  auto r = rect(0, 0, 100, 20);
  r->rx = 30;
  r->ry = 30;
  DisplayList list;
  r->render(list);
  const auto& ops = list.ops();
  // Find the first curve: from (50 - 10... the top-right corner.
  size_t i = 0;
  while (i < ops.size() && static_cast<DrawOp>(static_cast<int>(ops[i])) != DrawOp::CurveTo) ++i;
  ASSERT_LT(i + 6, ops.size());
  // Radii limited to 30 across (half of 100 is 50) and 10 down (half of 20).
  EXPECT_NEAR(ops[i + 1], 50 - kCornerControl * 30, 1e-12);
  // The curve leaves the top edge at y = -10 and ends on the right edge at y = 0, because the
  // radius down is 10 rather than the 30 asked for.
  EXPECT_NEAR(ops[i + 2], -10, 1e-12);
  EXPECT_NEAR(ops[i + 4], -10 + kCornerControl * 10, 1e-12);
  EXPECT_NEAR(ops[i + 5], 50, 1e-12);
  EXPECT_NEAR(ops[i + 6], 0, 1e-12);
}

TEST(Rendering, StrokesCarryWidthDashUniformityAndRule) {
  auto p = std::make_shared<Polygon>();
  p->setPoints({{0, 0}, {10, 0}, {0, 10}});
  p->stroke = Paint::colour("#000");
  p->strokeWidth = 3;
  p->strokeUniform = true;
  p->strokeDashArray = std::vector<double>{4, 2};
  p->strokeLineCap = LineCap::Round;
  p->fill = Paint::colour("#fff");
  p->fillRule = FillRule::EvenOdd;
  DisplayList list;
  p->render(list);
  const auto& ops = list.ops();
  // The index is carried from the first search into the second, which relies on the default order
  // of fill before stroke.
  size_t i = 0;
  while (static_cast<DrawOp>(static_cast<int>(ops[i])) != DrawOp::FillColour) ++i;
  EXPECT_EQ(ops[i + 2], 1);  // even-odd
  while (static_cast<DrawOp>(static_cast<int>(ops[i])) != DrawOp::Stroke) ++i;
  EXPECT_EQ(ops[i + 2], 3);  // width
  EXPECT_EQ(ops[i + 3], 1);  // round cap
  EXPECT_EQ(ops[i + 6], 1);  // uniform
  EXPECT_EQ(ops[i + 8], 2);  // two dash lengths
  EXPECT_EQ(ops[i + 9], 4);
  EXPECT_EQ(ops[i + 10], 2);
  // The first operand of a Stroke is the index of its colour in the string list.
  EXPECT_EQ(list.strings()[static_cast<size_t>(ops[i + 1])], "#000");
}

TEST(Rendering, PathsAreDrawnAboutTheirBoxCentre) {
  auto p = std::make_shared<Path>();
  p->setPathText("M 10 10 L 30 10 L 30 50 Z");
  EXPECT_EQ(p->width, 20);
  EXPECT_EQ(p->height, 40);
  DisplayList list;
  p->render(list);
  const auto& ops = list.ops();
  size_t i = 0;
  while (static_cast<DrawOp>(static_cast<int>(ops[i])) != DrawOp::MoveTo) ++i;
  // The path's box runs from (10, 10) to (30, 50) with its centre at (20, 30), so the first point
  // is drawn at (-10, -20).
  EXPECT_EQ(ops[i + 1], -10);
  EXPECT_EQ(ops[i + 2], -20);
}

TEST(Rendering, TheCanvasDrawsUnderItsBaseInStackingOrder) {
  Canvas canvas;
  auto a = rect(0, 0, 10, 10);
  a->fill = Paint::colour("#a00000");
  auto b = std::make_shared<Triangle>();
  b->fill = Paint::colour("#00b000");
  canvas.add(a);
  canvas.add(b);
  DisplayList list;
  canvas.render(list, Matrix{2, 0, 0, 2, 5, 5});
  const auto codes = opCodes(list);
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(codes[0], DrawOp::Save);
  EXPECT_EQ(codes[1], DrawOp::Transform);
  EXPECT_EQ(codes[2], DrawOp::MarkBase);
  // Save takes no operands, so the Transform code is at index 1 and the matrix's first number, the
  // scale of 2, comes right after it.
  EXPECT_EQ(list.ops()[1 + 1], 2);
  // Strings are numbered as they are drawn, so these indexes show that the object added first is
  // drawn first, beneath the other.
  EXPECT_EQ(list.strings()[0], "#a00000");
  EXPECT_EQ(list.strings()[1], "#00b000");
}

}  // namespace
}  // namespace qs
