#include "ink/path_wobble.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ink/ink_random.h"
#include "ink/path_text.h"

namespace qs {
namespace {

const PathCommands kPolyline{{'M', {0, 0}}, {'L', {100, 0}}, {'L', {100, 80}}};

TEST(PathWobble, LevelZeroGivesTheCommandsUnchanged) {
  EXPECT_EQ(wobblePathCommandsAt(kPolyline, 0, 5), kPolyline);
  EXPECT_EQ(wobblePathCommandsAt(pathCommandListJson(kPolyline), 0, 5), "M 0 0 L 100 0 L 100 80");
}

TEST(PathWobble, OnlyControlPointsMove) {
  const PathCommands in{{'M', {0, 0}}, {'L', {100, 0}}, {'C', {120, 10, 130, 20, 140, 60}},
                        {'Q', {150, 90, 160, 60}}, {'Z', {}}};
  const PathCommands out = wobblePathCommandsAt(in, 2, 99);
  ASSERT_EQ(out.size(), in.size());
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1].op, 'C');
  EXPECT_EQ(out[1][4], 100);
  EXPECT_EQ(out[1][5], 0);
  EXPECT_EQ(out[2][4], 140);
  EXPECT_EQ(out[2][5], 60);
  EXPECT_EQ(out[3][2], 160);
  EXPECT_EQ(out[3][3], 60);
  EXPECT_EQ(out[4], in[4]);
  EXPECT_NE(out[2][0], 120);
  EXPECT_EQ(out[3][0], 150);  // a level chord pushes only in y
  EXPECT_NE(out[3][1], 90);
}

TEST(PathWobble, DrawsFollowTheRule) {
  // One L of length 100 along x at level 1: the cap 0.7 applies and the
  // normal is (0, 1); the control points sit a third and two thirds along.
  InkRandom r = InkRandom::seedOr17(4242);
  const double r1 = r.next(), r2 = r.next();
  const PathCommands out = wobblePathCommandsAt({{'M', {0, 0}}, {'L', {100, 0}}}, 1, 4242);
  const PathCommand want = curve(100.0 / 3, 0.7 * r1, 200.0 / 3, 0.7 * r2, 100, 0);
  EXPECT_EQ(out[1], want);
  // A chord of 20 at level 2: 2.5 % of it, 0.5.
  InkRandom q = InkRandom::seedOr17(3);
  const double q1 = q.next();
  const PathCommands shortOut = wobblePathCommandsAt({{'M', {0, 0}}, {'L', {0, 20}}}, 2, 3);
  EXPECT_DOUBLE_EQ(shortOut[1][0], -0.5 * q1);
}

TEST(PathWobble, SeedZeroAndNoSeedCountAsSeventeen) {
  const PathCommands a = wobblePathCommandsAt(kPolyline, 2, 17);
  EXPECT_EQ(wobblePathCommandsAt(kPolyline, 2, 0), a);
  EXPECT_EQ(wobblePathCommandsAt(kPolyline, 2, std::nullopt), a);
  EXPECT_NE(wobblePathCommandsAt(kPolyline, 2, 18), a);
  // The same call always gives the same path.
  EXPECT_EQ(wobblePathCommandsAt(kPolyline, 1, 77), wobblePathCommandsAt(kPolyline, 1, 77));
}

TEST(PathWobble, ZeroLengthSegmentsDrawButDoNotMove) {
  const PathCommands out = wobblePathCommandsAt({{'M', {5, 5}}, {'L', {5, 5}}, {'L', {25, 5}}}, 2, 9);
  EXPECT_EQ(out[1], curve(5, 5, 5, 5, 5, 5));
  // The next segment takes the third and fourth draws.
  InkRandom r = InkRandom::seedOr17(9);
  r.next(), r.next();
  const double r3 = r.next();
  EXPECT_DOUBLE_EQ(out[2][1], 5 + 0.5 * r3);
}

TEST(PathWobble, AfterCloseTheChordStartsAtTheLastEndPoint) {
  // After Z the current point stays at (50, 50): the next chord to (50, 90)
  // is vertical, so its control points move only in x.
  const PathCommands out =
      wobblePathCommandsAt({{'M', {0, 0}}, {'L', {50, 0}}, {'L', {50, 50}}, {'Z', {}}, {'L', {50, 90}}}, 1, 5);
  EXPECT_EQ(out[4][1], 50 + 40.0 / 3);
  EXPECT_EQ(out[4][3], 50 + 80.0 / 3);
  EXPECT_NE(out[4][0], 50);
}

TEST(PathWobble, StoredListsThatCannotBeReadGiveNothing) {
  EXPECT_TRUE(readPathCommandList(Json::array()).has_value());
  const Json bad[] = {
      Json("M 0 0 L 1 1"),
      Json::array({Json::array({"M", 0})}),
      Json::array({Json::array({"M", 0, 0, 1})}),
      Json::array({Json::array({"A", 1, 1, 0, 0, 1, 5, 5})}),
      Json::array({Json::array({"m", 0, 0})}),
      Json::array({Json::array({"M", 0, "1"})}),
      Json::array({Json::array({"M", 0, 0}), Json::array({"L", 1e308, std::nan("")})}),
      Json::array({Json::array({"M", 0, 0}), Json::array({"Z", 1})}),
      Json::array({Json::array({"M", 0, 0}), 5}),
  };
  for (const Json& b : bad) {
    EXPECT_FALSE(readPathCommandList(b).has_value()) << toJsonText(b);
    EXPECT_EQ(wobblePathCommandsAt(b, 1, 3), "") << toJsonText(b);
  }
  // Coordinates so large that the push overflows are not written.
  const Json huge = Json::array({Json::array({"M", -1.7e308, 0}), Json::array({"L", 1.7e308, 1e308})});
  EXPECT_EQ(wobblePathCommandsAt(huge, 2, 3), "");
}

TEST(PathWobble, StoredFormRoundTrips) {
  const PathCommands in{{'M', {0.1, -2}}, {'C', {1, 2, 3, 4, 5, 6}}, {'Q', {7, 8, 9, 10}}, {'Z', {}}};
  EXPECT_EQ(toJsonText(pathCommandListJson(in)), R"([["M",0.1,-2],["C",1,2,3,4,5,6],["Q",7,8,9,10],["Z"]])");
  EXPECT_EQ(readPathCommandList(pathCommandListJson(in)), in);
}

}  // namespace
}  // namespace qs
