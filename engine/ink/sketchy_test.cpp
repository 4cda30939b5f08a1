/*
 * Checks the outline generators from two sides: worked examples pin the exact text a seed gives,
 * and other tests rebuild single numbers from the same random draws or look only at the structure.
 * The rebuilt numbers rest on the order of the draws, so a generator that takes one more, one
 * fewer or in another order fails them. What a seed of 0 means differs between the generators, and
 * each meaning has its test. The last test feeds sizes and coordinates at the end of the double
 * range and beyond.
 */
#include "ink/sketchy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "common/numbers.h"
#include "common/test_helpers.h"
#include "ink/diagram_outlines.h"
#include "ink/ink_random.h"

namespace qs {
namespace {

using testing_support::countOf;

const std::vector<Point> kRect{{0, 0}, {100, 0}, {100, 60}, {0, 60}};

// The numbers of a path text, in order.
std::vector<double> numbersOf(const std::string& text) {
  // Splits at white space, then strips a trailing comma and a leading command letter: "C25.1
  // -0.28," gives 25.1 and -0.28. A letter standing alone, as in "M -1.2 0", leaves an empty token
  // that must add no number, since callers pick the numbers by position.
  std::vector<double> out;
  std::string token;
  std::istringstream in(text);
  while (in >> token) {
    if (!token.empty() && token.back() == ',') token.pop_back();
    if (!token.empty() && (token[0] == 'M' || token[0] == 'C' || token[0] == 'L')) token.erase(0, 1);
    if (auto n = parseNumberText(token)) out.push_back(*n);
  }
  return out;
}

// Compared as whole texts, so a change in the last digit of one control point fails. Each corner
// appears twice, as in "100 0 L100 0": the end of one edge, then the start of the next, which was
// an M before the edges were joined.
TEST(RoughPolygonPath, WorkedExamples) {
  EXPECT_EQ(roughPolygonPath(kRect, 1, 12345.0),
            "M0 0 C25.127534603383392 -0.2884913344541565, 51.34883241130039 -0.21357415212783964, 100 0 L100 0 "
            "C99.8240248771524 22.51452334513888, 99.9214402856445 43.27321196151898, 100 60 L100 60 "
            "C67.0771996039711 60.21347822102253, 35.926406360100955 59.251078031980434, 0 60 L0 60 "
            "C-0.011905777945183188 44.38767846113071, -0.2549064957043156 30.628291577529158, 0 0 Z");
  EXPECT_EQ(roughPolygonPath({{50, 0}, {100, 80}, {0, 80}}, 2, 1103527590.0),
            "M50 0 C58.97303872711956 21.747847007727252, 66.42443757250905 31.80672882995568, 100 80 L100 80 "
            "C78.3074606154114 81.43708809381351, 49.687743867561224 81.38955924278126, 0 80 L0 80 "
            "C8.429880016669632 58.253783986484635, 24.429715372622013 37.87863088301383, 50 0 Z");
}

TEST(RoughPolygonPath, LevelsAndPresets) {
  EXPECT_EQ(roughPolygonPath(kRect, 0, 12345.0), "");
  EXPECT_EQ(roughPreset(1), (RoughOptions{0.65, 0.5, 1.2, std::nullopt}));
  EXPECT_EQ(roughPreset(2), (RoughOptions{1.8, 1.5, 3, std::nullopt}));
  for (int level : {3, -1, 7}) {
    // Levels without a preset of their own fall back to the default one. The fixed seed 77 gives
    // both sides of the comparison the same draws.
    EXPECT_EQ(roughPreset(level), (RoughOptions{1, 1, 2, std::nullopt})) << level;
    // The outline is the sketchy polygon of that preset, joined into one
    // closed subpath.
    std::string joined = sketchyPolygon(kRect, {1, 1, 2, 77.0});
    // The search starts at 1 to spare the opening M. It can resume at the same position because
    // the letter found there is an L by then.
    for (size_t at = joined.find('M', 1); at != std::string::npos; at = joined.find('M', at)) joined[at] = 'L';
    EXPECT_EQ(roughPolygonPath(kRect, level, 77.0), joined + " Z") << level;
  }
}

// An outline needs an edge, and an edge needs two points. The two-point text ends in the 0 of its
// end point (10, 0), which shows that neither an edge back nor a Z follows.
TEST(RoughPolygonPath, TooFewPointsGiveNothing) {
  EXPECT_EQ(roughPolygonPath({}, 1, 5.0), "");
  EXPECT_EQ(roughPolygonPath({{3, 4}}, 2, 5.0), "");
  EXPECT_EQ(sketchyPolygon({{3, 4}}, roughPreset(1)), "");
  // Two points make the single edge and no closing edge.
  const std::string two = sketchyPolygon({{0, 0}, {10, 0}}, {0.65, 0.5, 1.2, 12345.0});
  EXPECT_EQ(countOf(two, "M"), 1u);
  EXPECT_EQ(countOf(two, "C"), 1u);
  EXPECT_EQ(two.back(), '0');
}

TEST(RoughPolygonPath, UnseededOutlinesDifferButKeepTheirVertices) {
  // For polygons a seed of 0 counts as no seed, just like an absent one: two calls must differ.
  // Only the control points may vary, so the checks look for the corners between them.
  for (std::optional<double> seed : {std::optional<double>(0.0), std::optional<double>()}) {
    const std::string a = roughPolygonPath(kRect, 1, seed);
    const std::string b = roughPolygonPath(kRect, 1, seed);
    EXPECT_NE(a, b);
    for (const std::string& s : {a, b}) {
      EXPECT_EQ(s.rfind("M0 0 C", 0), 0u);
      EXPECT_NE(s.find(", 100 0 L100 0 C"), std::string::npos);
      EXPECT_NE(s.find(", 0 60 L0 60 C"), std::string::npos);
      // The last seven characters are ", 0 0 Z": the closing edge returns to the exact start
      // before the subpath is closed.
      EXPECT_EQ(s.substr(s.size() - 7), ", 0 0 Z");
    }
  }
}

// (That it still takes its seven draws is checked by the reference table.)
TEST(RoughPolygonPath, AZeroLengthEdgeKeepsItsControlPointsOnTheVertex) {
  // The repeated corner makes an edge of length 0. Both the bow and the offset bound scale with
  // the length there, so whatever is drawn is multiplied by 0 and the control points stay at (30,
  // 0).
  const std::string text = roughPolygonPath({{0, 0}, {30, 0}, {30, 0}, {30, 40}}, 1, 99.0);
  EXPECT_NE(text.find("L30 0 C30 0, 30 0, 30 0 L30 0 C"), std::string::npos) << text;
}

// One edge along the x axis from (0, 0) to (L, 0) at level 1: its numbers
// follow from the seven draws with the gain and the offset bound of the
// edge's length.
TEST(RoughPolygonPath, GainAndOffsetFollowTheEdgeLength) {
  // The gain is 1 below a length of 200, falls along a line from 200 to 500, and is 0.4 above. At
  // 350 the line gives -0.0016668 * 350 + 1.233334 = 0.649954. The offset bound is a tenth of the
  // length, at most 1.2: 10 gives 1, and 12 already reaches the cap.
  struct Case {
    double length, gain, offset;
  };
  const Case cases[] = {
      {10, 1, 1},           {12, 1, 1.2},         {199.99, 1, 1.2},   {200, 0.899974, 1.2},
      {350, 0.649954, 1.2}, {500, 0.399934, 1.2}, {500.0001, 0.4, 1.2},
  };
  const RoughOptions o{0.65, 0.5, 1.2, 611429056.0};
  for (const Case& c : cases) {
    const std::vector<double> n = numbersOf(sketchyPolygon({{0, 0}, {c.length, 0}}, o));
    ASSERT_EQ(n.size(), 8u) << c.length;
    // A second generator with the same seed replays the draws of the edge: u[0] places the control
    // points along it, u[1] and u[2] bow it, and u[3] to u[6] shift the two control points, x
    // before y.
    PolygonRandom r(o.seed);
    double u[7];
    for (double& x : u) x = r.next();
    // Computed again rather than read from the table, because the comparisons below are exact and
    // a rounded table value could differ in the last bit. The table only confirms it to within
    // 5e-7.
    const double g = c.length < 200 || c.length > 500 ? c.gain : (-0.0016668 * c.length) + 1.233334;
    EXPECT_NEAR(g, c.gain, 5e-7);
    const double R = o.roughness;
    // Maps a draw of 0 to -bound, 0.5 to 0 and 1 to bound, then scales by roughness and gain. The
    // grouping must stay as it is: another order of operations can round differently and break the
    // exact comparisons.
    auto offset = [&](double bound, double draw) { return (R * g) * (draw * (bound - (-bound)) + (-bound)); };
    const double f = 0.2 + 0.2 * u[0];
    const double bx = offset(((o.bowing * o.maxRandomnessOffset) * 0) / 200, u[1]);
    // The bow is perpendicular to the edge, so x gets none here. For y, a length of 200 gives 0.5
    // * 1.2 * -200 / 200 = -0.6 as the bound; a negative bound merely mirrors the range.
    const double by = offset(((o.bowing * o.maxRandomnessOffset) * (0 - c.length)) / 200, u[2]);
    EXPECT_EQ(n[2], ((bx + 0) + ((c.length - 0) * f)) + offset(c.offset, u[3])) << c.length;
    EXPECT_EQ(n[3], ((by + 0) + (0 * f)) + offset(c.offset, u[4])) << c.length;
    // The second control point lies at twice the fraction f of the first and shares its bow, but
    // has offsets of its own.
    EXPECT_EQ(n[4], ((bx + 0) + ((2 * (c.length - 0)) * f)) + offset(c.offset, u[5])) << c.length;
    EXPECT_EQ(n[5], ((by + 0) + ((2 * 0.0) * f)) + offset(c.offset, u[6])) << c.length;
    EXPECT_EQ(n[6], c.length);
    EXPECT_EQ(n[7], 0);
  }
}

const std::vector<Point> kTriangle{{0, 0}, {40, 0}, {40, 30}};

TEST(WobbleClosedPath, WorkedExampleAndTheRoughDoubleTrace) {
  // The neighbours of (0, 0) are (40, 30) and (40, 0), a vertical chord, so the first point moves
  // sideways only and its y stays 0. Its draw is about -0.99786: times 1.25 at level 1 it gives
  // -1.2473, times 2.6 at level 2 the -2.5944 below.
  EXPECT_EQ(wobbleClosedPath(kTriangle, 1, 17.0),
            "M -1.2473246362054078 0 C -1.189265932087848 -5.148956996083871 33.47379811867113 -5.536015023534268 "
            "40.34835222470536 -0.4644696329404762 C 47.22290633073959 4.607075757653315 46.932612810151795 "
            "30.351860738072666 40 30.429272343562747 C 33.067387189848205 30.506683949052828 -1.3053833403229675 "
            "5.148956996083871 -1.2473246362054078 0 Z");
  const std::string rough = wobbleClosedPath(kTriangle, 2, 17.0);
  EXPECT_EQ(rough.rfind("M -2.5944352433072484 0 ", 0), 0u);
  EXPECT_EQ(countOf(rough, "M "), 2u);
  EXPECT_EQ(countOf(rough, " Z"), 2u);
  // Three points give three curves per trace, and level 2 has two traces.
  EXPECT_EQ(countOf(rough, " C "), 6u);
  EXPECT_NE(rough.find(" Z M "), std::string::npos);
}

TEST(WobbleClosedPath, SeedZeroIsSeventeenExceptInTheDrift) {
  EXPECT_EQ(wobbleClosedPath(kTriangle, 1, 0.0), wobbleClosedPath(kTriangle, 1, 17.0));
  EXPECT_EQ(wobbleClosedPath(kTriangle, 1, std::nullopt), wobbleClosedPath(kTriangle, 1, 17.0));
  // The drift takes a seed of 0 as it is, while an absent seed is 17 there too. That is why 0 and
  // 17 differ at level 2 but absent and 17 do not.
  const std::string zero = wobbleClosedPath(kTriangle, 2, 0.0);
  const std::string seventeen = wobbleClosedPath(kTriangle, 2, 17.0);
  EXPECT_NE(zero, seventeen);
  // The first trace is the same; only the drifting second one differs.
  EXPECT_EQ(zero.substr(0, zero.find(" M ")), seventeen.substr(0, seventeen.find(" M ")));
  EXPECT_EQ(wobbleClosedPath(kTriangle, 2, std::nullopt), seventeen);
}

TEST(WobbleClosedPath, APointBetweenCoincidingNeighboursKeepsItsPlace) {
  // The middle point's neighbours are both (0, 0): it stays at (5, 5), and
  // its draw is still taken, so the third point moves by the third draw.
  const std::string text = wobbleClosedPath({{0, 0}, {5, 5}, {0, 0}}, 1, 9.0);
  EXPECT_NE(text.find(" 5 5 C "), std::string::npos) << text;
  // The first two draws belong to the first two points and are dropped to reach the third.
  InkRandom r(9);
  r.next();
  r.next();
  const double third = r.next() * 1.25;
  // Its chord runs from (5, 5) to (0, 0): the normal is (-dy, dx) / d.
  const double d = std::sqrt(50.0);
  std::ostringstream end;
  end << numberText(0 - (-5 / d) * third) << ' ' << numberText(0 + (-5 / d) * third) << " C ";
  // The leading space makes the match start at a whole number, not at the tail of a longer one.
  EXPECT_NE(text.find(" " + end.str()), std::string::npos) << text;
}

TEST(WobbleClosedPath, NoPointsGiveNothing) { EXPECT_EQ(wobbleClosedPath({}, 1, 17.0), ""); }

TEST(RoughEllipsePath, PointCountsAndSubpaths) {
  struct Case {
    double w, h;
    int points;
  };
  // Small, empty and negative sizes share the count 24. The closed curve has one cubic per point,
  // so 400 x 300 gives 69 at level 1 and 138 at level 2.
  for (const Case& c : {Case{10, 10, 24}, Case{100, 60, 24}, Case{400, 300, 69}, Case{2000, 1000, 160}, Case{0, 0, 24},
                        Case{-50, 10, 24}}) {
    EXPECT_EQ(ellipsePointCount(c.w, c.h), c.points) << c.w << " x " << c.h;
    const std::string one = roughEllipsePath(c.w, c.h, 1, 5.0);
    const std::string two = roughEllipsePath(c.w, c.h, 2, 5.0);
    EXPECT_EQ(countOf(one, " C "), static_cast<size_t>(c.points));
    EXPECT_EQ(countOf(one, "M "), 1u);
    EXPECT_EQ(countOf(two, " C "), 2u * c.points);
    EXPECT_EQ(countOf(two, "M "), 2u);
    EXPECT_EQ(roughEllipsePath(c.w, c.h, 0, 5.0), "");
  }
}

TEST(RoughEllipsePath, StartsBesideTheRightmostPoint) {
  // The first point (w, h/2) moves along the normal of its neighbours'
  // chord, which runs straight down: only sideways in x, by minus the draw.
  const std::vector<double> n = numbersOf(roughEllipsePath(100, 60, 1, 17.0));
  InkRandom r(17);
  // A tolerance instead of equality, because the ellipse points come from sine and cosine.
  EXPECT_NEAR(n[0], 100 - r.next() * 1.25, 1e-12);
  EXPECT_NEAR(n[1], 30, 1e-12);
}

TEST(JitterPolyline, WorkedExamplesAndLimits) {
  const std::vector<Point> stroke{{0, 0}, {10, 5}, {20, 0}, {30, 5}};
  // The first and last points stay put, so a shaken stroke still starts and ends where it was
  // drawn.
  EXPECT_EQ(jitterPolyline(stroke, 1, 1103527590.0),
            (std::vector<Point>{{0, 0}, {9.676899367309385, 4.683166794963919}, {19.554757580988753, -0.7989191450176107}, {30, 5}}));
  // Here 0 is a seed like any other, and it moves every inner coordinate by -2.5: (10, 5) becomes
  // (7.5, 2.5).
  EXPECT_EQ(jitterPolyline(stroke, 2, 0.0), (std::vector<Point>{{0, 0}, {7.5, 2.5}, {17.5, -2.5}, {30, 5}}));
  EXPECT_EQ(jitterPolyline(stroke, 2, std::nullopt), jitterPolyline(stroke, 2, 0.0));
  EXPECT_EQ(jitterPolyline(stroke, 0, 5.0), stroke);
  EXPECT_EQ(jitterPolyline({{1, 2}, {3, 4}}, 2, 5.0), (std::vector<Point>{{1, 2}, {3, 4}}));
}

// Coordinates at the end of the double range, or not numbers at all: every
// generator gives text without a non-finite number (usually none at all),
// never a crash.
TEST(HandDrawnOutlines, HugeAndNonFiniteInputsNeverWriteNonFiniteNumbers) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the first polygon the x difference, 3.4e308, overflows although both ends are finite. In
  // the last one the edges of 1e285 exceed the spacing of doubles near 1e300, so the corners stay
  // distinct; the square of such an edge is out of range, yet the outline must be drawn.
  const std::vector<std::vector<Point>> polygons = {
      {{-1.7e308, 0}, {1.7e308, 0}, {1.7e308, 1e308}},
      {{0, 0}, {inf, 0}, {0, 10}},
      {{0, 0}, {nan, 5}, {10, 10}},
      {{1e300, 1e300}, {1e300 + 1e285, 1e300}, {1e300, 1e300 + 1e285}},
  };
  // An empty text passes as well, so the checks after the loops pin which inputs must give nothing
  // and which must not.
  auto clean = [](const std::string& s) {
    return s.find("NaN") == std::string::npos && s.find("Infinity") == std::string::npos && s.find("inf") == std::string::npos;
  };
  for (const auto& pts : polygons) {
    for (int level : {1, 2}) {
      EXPECT_TRUE(clean(roughPolygonPath(pts, level, 3.0)));
      EXPECT_TRUE(clean(wobbleClosedPath(pts, level, 3.0)));
    }
  }
  EXPECT_EQ(roughPolygonPath(polygons[1], 1, 3.0), "");
  EXPECT_EQ(wobbleClosedPath(polygons[2], 1, 3.0), "");
  for (double size : {inf, nan, 1e308, -1e308}) {
    for (int level : {0, 1, 2}) {
      EXPECT_TRUE(clean(roughEllipsePath(size, 10, level, 3.0)));
      EXPECT_TRUE(clean(cloudPath(size, 10, level, 3.0, "thought")));
    }
  }
  EXPECT_EQ(roughEllipsePath(nan, 10, 1, 3.0), "");
  // Large but finite coordinates are drawn.
  EXPECT_NE(roughPolygonPath(polygons[3], 1, 3.0), "");
  // The middle x is the largest finite double. Whether the shake is applied or given up, each
  // coordinate must come out finite.
  const std::vector<Point> moved = jitterPolyline({{0, 0}, {1.7976931348623157e308, 0}, {5, 5}}, 2, 4294967295.0);
  for (Point p : moved) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
}  // namespace qs
