/*
 * Builds paths that carry qsLine, moves one end, and compares the returned base and drawn commands
 * with hand-computed or freshly wobbled ones. lineWith makes the fixtures, scenePoint turns path
 * coordinates into the scene points the function expects, and baseOf reads the moved commands
 * back. The cases cover straight lines, both curve commands, a transformed path and the inputs
 * that give no result.
 */
#include "connectors/line_ends.h"

#include <gtest/gtest.h>

#include "ink/path_wobble.h"

namespace qs {
namespace {

// The scene point of a path coordinate.
Point scenePoint(const Path& path, Point p) {
  // Reverses the mapping in moveLineEndGeometry, so it must be called after the angle, scale and
  // centre are set.
  const Point c = path.geometryCenter();
  return path.sceneMatrix().apply({p.x - c.x, p.y - c.y});
}

std::shared_ptr<Path> lineWith(const PathCommands& base, int level, double seed) {
  auto path = std::make_shared<Path>();
  path->setCommands(wobblePathCommandsAt(base, level, seed));
  // Centring the path on its own geometry makes scene and path coordinates coincide while it is
  // neither turned nor scaled, so tests can pass plain coordinates.
  path->setCenterPoint(path->geometryCenter());
  path->props.set(SceneProp::qsKind, Json("line"));
  path->props.set(SceneProp::qsLine,
                  Json::object({{"base", pathCommandListJson(base)}, {"level", level}, {"seed", seed}}));
  return path;
}

// Dereferences without checking, so assert that the move succeeded first.
PathCommands baseOf(const MovedLineEnd& m) { return *readPathCommandList(*m.line.find("base")); }

TEST(MoveLineEnd, MovesTheEndAndKeepsLevelAndSeed) {
  auto path = lineWith({{'M', {0, 0}}, {'L', {100, 0}}}, 0, 5);
  const auto moved = moveLineEndGeometry(*path, "end", {120, 10});
  ASSERT_TRUE(moved);
  EXPECT_EQ(toJsonText(moved->line), R"({"base":[["M",0,0],["L",120,10]],"level":0,"seed":5})");
  // At level 0 the drawn commands equal the base.
  EXPECT_EQ(moved->drawn, baseOf(*moved));
  // Within 1e-6 of the end nothing changes.
  EXPECT_FALSE(moveLineEndGeometry(*path, "end", {100 + 1e-7, 0}));
}

TEST(MoveLineEnd, StartOfASplineTakesItsControlPointAlong) {
  const PathCommands base{{'M', {0, 0}}, {'C', {10, 0, 20, 10, 30, 10}}, {'C', {40, 10, 50, 0, 60, 0}},
                          {'L', {90, 30}}};
  auto path = lineWith(base, 2, 77);
  path->angle = 15;  // a turned, scaled line: the scene point is mapped back
  path->scaleX = 1.5;
  path->setCenterPoint({300, 200});
  const auto moved = moveLineEndGeometry(*path, "start", scenePoint(*path, {5, 5}));
  ASSERT_TRUE(moved);
  const PathCommands b = baseOf(*moved);
  EXPECT_NEAR(b[0][0], 5, 1e-9);
  EXPECT_NEAR(b[0][1], 5, 1e-9);
  // The start moves by (5, 5), so the first control point goes from (10, 0) to (15, 5); the second
  // one stays.
  EXPECT_NEAR(b[1][0], 15, 1e-9);
  EXPECT_NEAR(b[1][1], 5, 1e-9);
  EXPECT_EQ(b[1][2], 20);
  for (size_t i = 2; i < base.size(); ++i) EXPECT_EQ(b[i], base[i]);
  // The same draws: every segment but the first keeps its exact wobble.
  const PathCommands was = wobblePathCommandsAt(base, 2, 77);
  EXPECT_EQ(moved->drawn, wobblePathCommandsAt(b, 2, 77));
  for (size_t i = 2; i < base.size(); ++i) EXPECT_EQ(moved->drawn[i], was[i]);
  EXPECT_NE(moved->drawn[1], was[1]);
  EXPECT_EQ(moved->line.find("level")->asNumber(), 2);
  EXPECT_EQ(moved->line.find("seed")->asNumber(), 77);
}

TEST(MoveLineEnd, EndOfACurveTakesItsSecondControlPoint) {
  auto path = lineWith({{'M', {0, 0}}, {'C', {10, 0, 20, 10, 30, 10}}, {'Z', {}}}, 1, 3);
  const auto moved = moveLineEndGeometry(*path, "end", scenePoint(*path, {40, 20}));
  ASSERT_TRUE(moved);
  // The end moves by (10, 10), from (30, 10) to (40, 20), taking the second control point from
  // (20, 10) to (30, 20). The trailing Z is passed over.
  EXPECT_EQ(baseOf(*moved)[1], PathCommand('C', {10, 0, 30, 20, 40, 20}));
  auto quad = lineWith({{'M', {0, 0}}, {'Q', {10, 10, 20, 0}}}, 0, 3);
  const auto q = moveLineEndGeometry(*quad, "end", scenePoint(*quad, {25, 5}));
  ASSERT_TRUE(q);
  // A Q has a single control point, which follows its end: a move of (5, 5) takes (10, 10) to (15,
  // 15).
  EXPECT_EQ(baseOf(*q)[1], PathCommand('Q', {15, 15, 25, 5}));
}

TEST(MoveLineEnd, LeavesOtherPathsAlone) {
  Path plain;
  plain.setPathText("M 0 0 L 10 0");
  EXPECT_FALSE(moveLineEndGeometry(plain, "end", {5, 5}));
  auto onlyMove = lineWith({{'M', {0, 0}}}, 0, 1);
  // A lone M has no L, C or Q to serve as the end, yet it is still a valid start.
  EXPECT_FALSE(moveLineEndGeometry(*onlyMove, "end", {5, 5}));
  EXPECT_TRUE(moveLineEndGeometry(*onlyMove, "start", {5, 5}));
  auto broken = lineWith({{'M', {0, 0}}, {'L', {1, 1}}}, 0, 1);
  // Here base is path text instead of a command list, so it cannot be read.
  broken->props.set(SceneProp::qsLine, Json::object({{"base", Json("M 0 0 L 1 1")}, {"level", 0}, {"seed", 1}}));
  EXPECT_FALSE(moveLineEndGeometry(*broken, "end", {5, 5}));
  auto line = lineWith({{'M', {0, 0}}, {'L', {1, 1}}}, 0, 1);
  EXPECT_FALSE(moveLineEndGeometry(*line, "end", {NAN, 5}));
}

}  // namespace
}  // namespace qs
