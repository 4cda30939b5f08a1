#include "connectors/line_ends.h"

#include <gtest/gtest.h>

#include "ink/path_wobble.h"

namespace qs {
namespace {

// The scene point of a path coordinate.
Point scenePoint(const Path& path, Point p) {
  const Point c = path.geometryCenter();
  return path.sceneMatrix().apply({p.x - c.x, p.y - c.y});
}

#define EXPECT_POINT_NEAR(got, want)              \
  do {                                            \
    const Point g_ = (got), w_ = (want);          \
    EXPECT_NEAR(g_.x, w_.x, 1e-9);                \
    EXPECT_NEAR(g_.y, w_.y, 1e-9);                \
  } while (0)

std::shared_ptr<Path> lineWith(const PathCommands& base, int level, double seed) {
  auto path = std::make_shared<Path>();
  path->setCommands(wobblePathCommandsAt(base, level, seed));
  path->setCenterPoint(path->geometryCenter());
  path->props.set(SceneProp::qsKind, Json("line"));
  path->props.set(SceneProp::qsLine,
                  Json::object({{"base", pathCommandListJson(base)}, {"level", level}, {"seed", seed}}));
  return path;
}

TEST(SetPathInPlace, PathCoordinatesStayPut) {
  Path path;
  path.setPathText("M 0 0 L 40 0 L 40 30");
  path.originX = OriginX::Left;
  path.originY = OriginY::Top;
  path.left = 15;
  path.top = -20;
  path.angle = 30;
  path.scaleX = 2;
  path.flipY = true;
  const Point a = scenePoint(path, {0, 0}), b = scenePoint(path, {40, 30});
  setPathInPlace(path, {{'M', {-50, 10}}, {'L', {0, 0}}, {'L', {40, 30}}, {'L', {90, 90}}});
  EXPECT_POINT_NEAR(scenePoint(path, {0, 0}), a);
  EXPECT_POINT_NEAR(scenePoint(path, {40, 30}), b);
  EXPECT_EQ(path.angle, 30);
  EXPECT_EQ(path.scaleX, 2);
  EXPECT_TRUE(path.flipY);
}

TEST(MoveLineEnd, MovesTheEndAndKeepsLevelAndSeed) {
  auto path = lineWith({{'M', {0, 0}}, {'L', {100, 0}}}, 0, 5);
  ASSERT_TRUE(moveLineEnd(*path, "end", {120, 10}));
  EXPECT_EQ(toJsonText(*path->props.get(SceneProp::qsLine)), R"({"base":[["M",0,0],["L",120,10]],"level":0,"seed":5})");
  EXPECT_POINT_NEAR(scenePoint(*path, {120, 10}), (Point{120, 10}));
  EXPECT_POINT_NEAR(scenePoint(*path, {0, 0}), (Point{0, 0}));
  // Within 1e-6 of the end nothing changes.
  const Json before = *path->props.get(SceneProp::qsLine);
  const double left = path->left;
  EXPECT_FALSE(moveLineEnd(*path, "end", {120 + 1e-7, 10}));
  EXPECT_EQ(toJsonText(*path->props.get(SceneProp::qsLine)), toJsonText(before));
  EXPECT_EQ(path->left, left);
}

TEST(MoveLineEnd, StartOfASplineTakesItsControlPointAlong) {
  const PathCommands base{{'M', {0, 0}}, {'C', {10, 0, 20, 10, 30, 10}}, {'C', {40, 10, 50, 0, 60, 0}},
                          {'L', {90, 30}}};
  auto path = lineWith(base, 2, 77);
  path->angle = 15;  // a turned line: the scene point is mapped back
  path->setCenterPoint(path->geometryCenter());
  const Point endBefore = scenePoint(*path, {90, 30});
  const Point target = scenePoint(*path, {5, 5});
  ASSERT_TRUE(moveLineEnd(*path, "start", target));
  const auto moved = readPathCommandList(*path->props.get(SceneProp::qsLine)->find("base"));
  ASSERT_TRUE(moved);
  EXPECT_NEAR((*moved)[0][0], 5, 1e-9);
  EXPECT_NEAR((*moved)[0][1], 5, 1e-9);
  EXPECT_NEAR((*moved)[1][0], 15, 1e-9);
  EXPECT_NEAR((*moved)[1][1], 5, 1e-9);
  EXPECT_EQ((*moved)[1][2], 20);
  for (size_t i = 2; i < base.size(); ++i) EXPECT_EQ((*moved)[i], base[i]);
  // The same draws: every segment but the first keeps its exact wobble.
  const PathCommands was = wobblePathCommandsAt(base, 2, 77), now = wobblePathCommandsAt(*moved, 2, 77);
  for (size_t i = 2; i < base.size(); ++i) EXPECT_EQ(now[i], was[i]);
  EXPECT_NE(now[1], was[1]);
  EXPECT_POINT_NEAR(scenePoint(*path, {90, 30}), endBefore);
  EXPECT_EQ(path->commands(), now);
}

TEST(MoveLineEnd, EndOfACurveTakesItsSecondControlPoint) {
  auto path = lineWith({{'M', {0, 0}}, {'C', {10, 0, 20, 10, 30, 10}}, {'Z', {}}}, 1, 3);
  ASSERT_TRUE(moveLineEnd(*path, "end", {40, 20}));
  const auto moved = readPathCommandList(*path->props.get(SceneProp::qsLine)->find("base"));
  EXPECT_EQ((*moved)[1], PathCommand('C', {10, 0, 30, 20, 40, 20}));
  auto quad = lineWith({{'M', {0, 0}}, {'Q', {10, 10, 20, 0}}}, 0, 3);
  ASSERT_TRUE(moveLineEnd(*quad, "end", {25, 5}));
  EXPECT_EQ((*readPathCommandList(*quad->props.get(SceneProp::qsLine)->find("base")))[1],
            PathCommand('Q', {15, 15, 25, 5}));
}

TEST(MoveLineEnd, LeavesOtherPathsAlone) {
  Path plain;
  plain.setPathText("M 0 0 L 10 0");
  EXPECT_FALSE(moveLineEnd(plain, "end", {5, 5}));
  auto onlyMove = lineWith({{'M', {0, 0}}}, 0, 1);
  EXPECT_FALSE(moveLineEnd(*onlyMove, "end", {5, 5}));
  EXPECT_TRUE(moveLineEnd(*onlyMove, "start", {5, 5}));
  auto broken = lineWith({{'M', {0, 0}}, {'L', {1, 1}}}, 0, 1);
  broken->props.set(SceneProp::qsLine, Json::object({{"base", Json("M 0 0 L 1 1")}, {"level", 0}, {"seed", 1}}));
  EXPECT_FALSE(moveLineEnd(*broken, "end", {5, 5}));
  auto line = lineWith({{'M', {0, 0}}, {'L', {1, 1}}}, 0, 1);
  EXPECT_FALSE(moveLineEnd(*line, "end", {NAN, 5}));
}

}  // namespace
}  // namespace qs
