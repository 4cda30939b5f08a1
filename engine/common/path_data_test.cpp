/*
 * Exercises the path pipeline from end to end: parsePath turns text into raw commands,
 * makePathSimpler turns those into absolute moves, lines, curves and closes, and pathBox measures
 * the result. Most simplifier, arc and box tests start from text, so a parser failure shows up in
 * them too. Command lists are compared exactly, while computed curve points and bounds mostly get
 * a small tolerance. Parameterised suites cover the tables of texts and arcs; single tests cover
 * rounding, huge inputs, random bytes and numbers that overflow.
 */
#include "common/path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>

namespace qs {

// Readable failure messages for command lists and boxes.
void PrintTo(const PathCommand& c, std::ostream* os) {
  *os << c.op;
  // The limit of 7, the count of numbers an arc takes, keeps the loop bounded when a faulty
  // command carries a larger argc, since this runs just when a test has failed.
  for (int i = 0; i < c.argc && i < 7; ++i) *os << ' ' << c.args[static_cast<std::size_t>(i)];
}
void PrintTo(const Box& b, std::ostream* os) {
  *os << "{left " << b.left << ", top " << b.top << ", width " << b.width << ", height "
      << b.height << "}";
}

namespace {

// One row of both text tables. ParsePathTest reads `expected` as the raw commands, SimplifyTest as
// the simplified ones.
struct TextCase {
  const char* name;
  std::string text;
  PathCommands expected;
};

// GoogleTest finds this overload through the argument's namespace. A failure then shows the case
// by name instead of by its bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Names each case of a table after its `name`.
template <class Case>
std::string caseName(const testing::TestParamInfo<Case>& param) {
  // GoogleTest accepts only letters, digits and underscores here and needs each name to be unique
  // within its suite, so a new row needs a fresh name without spaces.
  return param.param.name;
}

// Every command in a list carries exactly the numbers its letter takes.
void expectWellFormed(const PathCommands& commands) {
  for (const PathCommand& c : commands) {
    // A letter with a negative arity is no command, and comparing counts for it would mean
    // nothing. The fatal check leaves only this helper; the calling test goes on.
    ASSERT_GE(pathCommandArity(c.op), 0) << "letter " << c.op;
    EXPECT_EQ(c.argc, pathCommandArity(c.op)) << "letter " << c.op;
  }
}

// ---------------------------------------------------------------------------
// parsePath

class ParsePathTest : public testing::TestWithParam<TextCase> {};

// Compares with == and no tolerance, so a parsed number must be the very double that the table's
// literal gives.
TEST_P(ParsePathTest, GivesTheRawCommandsAsWritten) {
  const PathCommands parsed = parsePath(GetParam().text);
  EXPECT_EQ(parsed, GetParam().expected);
  expectWellFormed(parsed);
}

// Some rows in detail. In "M1.5.5" the second point cannot belong to 1.5, so .5 starts the y
// value. In "a10 10 0 1120 0" the fourth and fifth arguments are flags of one digit each, so 1120
// reads as 1, 1 and 20. A flag of 2 is invalid and drops not just its own arc but also the
// complete arc repeated after it, and reading resumes at the L. "M 1e 2" keeps the 1, skips the e
// and takes 2 as the y value.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParsePathTest,
    testing::Values(
        TextCase{"RelativeMoveRepeatsAsRelativeLines", "m 10 10 20 0 0 20 z",
                 {{'m', {10, 10}}, {'l', {20, 0}}, {'l', {0, 20}}, {'z', {}}}},
        TextCase{"AbsoluteMoveRepeatsAsAbsoluteLines", "M 0 0 1 1 2 2",
                 {{'M', {0, 0}}, {'L', {1, 1}}, {'L', {2, 2}}}},
        TextCase{"OtherCommandsRepeatWithTheirOwnLetter", "c 1 2 3 4 5 6 7 8 9 10 11 12",
                 {{'c', {1, 2, 3, 4, 5, 6}}, {'c', {7, 8, 9, 10, 11, 12}}}},
        TextCase{"MinusSignStartsTheNextNumber", "M0,0L10-5", {{'M', {0, 0}}, {'L', {10, -5}}}},
        TextCase{"SecondPointStartsTheNextNumber", "M1.5.5", {{'M', {1.5, 0.5}}}},
        TextCase{"ExponentsAndSigns", "M 1e-7 +2E+3", {{'M', {1e-7, 2000}}}},
        TextCase{"TrailingPointAndLeadingPoint", "M1.,.25", {{'M', {1, 0.25}}}},
        TextCase{"SeparatorsAreSpacesTabsNewlinesAndCommas", "M\t1,\n2\r\nL 3 ,4",
                 {{'M', {1, 2}}, {'L', {3, 4}}}},
        TextCase{"EveryLetterWithItsCount",
                 "M1 2H3V4L5 6C1 2 3 4 5 6S1 2 3 4Q1 2 3 4T5 6A1 2 3 0 1 6 7Z",
                 {{'M', {1, 2}},
                  {'H', {3}},
                  {'V', {4}},
                  {'L', {5, 6}},
                  {'C', {1, 2, 3, 4, 5, 6}},
                  {'S', {1, 2, 3, 4}},
                  {'Q', {1, 2, 3, 4}},
                  {'T', {5, 6}},
                  {'A', {1, 2, 3, 0, 1, 6, 7}},
                  {'Z', {}}}},
        TextCase{"ArcFlagsNeedNoSeparators", "a10 10 0 1120 0", {{'a', {10, 10, 0, 1, 1, 20, 0}}}},
        TextCase{"ArcFlagIsOneDigitEvenBeforeAPoint", "A5 5 0 0 1.5 6", {{'A', {5, 5, 0, 0, 1, 0.5, 6}}}},
        TextCase{"TextBeforeTheFirstLetterIsIgnored", "12 34 M 1 2", {{'M', {1, 2}}}},
        // Incomplete commands.
        TextCase{"CommandShortOfNumbersIsDropped", "M 0 0 L 10", {{'M', {0, 0}}}},
        TextCase{"IncompleteRepeatIsDropped", "L 1 2 3", {{'L', {1, 2}}}},
        TextCase{"IncompleteCurveBeforeNextCommandIsDropped", "M 0 0 C 1 2 3 4 5 L 7 8",
                 {{'M', {0, 0}}, {'L', {7, 8}}}},
        TextCase{"MoveWithOneNumberGivesNothing", "M 5", {}},
        TextCase{"ArcWithBadFlagIsDroppedWithItsRun", "M0 0 A 10 10 0 2 0 5 5 10 10 0 0 0 1 1 L 1 1",
                 {{'M', {0, 0}}, {'L', {1, 1}}}},
        TextCase{"NumbersAfterCloseAreIgnored", "M 1 1 Z 5 6 L 2 2",
                 {{'M', {1, 1}}, {'Z', {}}, {'L', {2, 2}}}},
        // Text that is no command.
        TextCase{"EmptyText", "", {}},
        TextCase{"OnlyNumbers", "1 2 3 4", {}},
        TextCase{"BareExponentLetter", "e", {}},
        TextCase{"ExponentWithoutDigitsIsNotPartOfTheNumber", "M 1e 2", {{'M', {1, 2}}}},
        TextCase{"StrayCharactersAreSkipped", "@# M 1 2 ! L 3 $ 4 ?", {{'M', {1, 2}}, {'L', {3, 4}}}},
        TextCase{"LoneSignsAndPointsAreSkipped", "M - 1 . 2 +", {{'M', {1, 2}}}},
        TextCase{"InfinityAndNanAreNotNumbers", "M inf 1 -inf 2", {{'M', {1, 2}}}},
        // A number beyond what a double holds makes its command invalid, and
        // the rest of its run with it, like a command short of numbers.
        TextCase{"NumbersTooLargeForADoubleDropTheirCommands", "M0 -1e999 m0 1e999 l0 0", {{'l', {0, 0}}}},
        TextCase{"NumberTooLargeDropsTheRestOfItsRun", "M 1 2 L 1e400 3 4 5 L 6 7",
                 {{'M', {1, 2}}, {'L', {6, 7}}}},
        TextCase{"NumberTooSmallForADoubleIsZero", "M 1e-999 -2", {{'M', {0, -2}}}},
        TextCase{"NonAsciiBytesAreSkipped", "M \xC3\xA9 1 \xFF 2", {{'M', {1, 2}}}}),
    caseName<TextCase>);

// The comparison is exact, so an error in the last bit fails. 9007199254740993 is 2^53 + 1, which
// a double cannot hold: its neighbours end in 992 and 994, and the even one is 992.
TEST(ParsePath, ReadsNumbersCorrectlyRounded) {
  struct Case {
    const char* text;
    double expected;
  };
  const Case cases[] = {
      {"0.1", 0.1},
      {"0.30000000000000004", 0.30000000000000004},
      // Halfway between two doubles: rounds to the even one.
      {"9007199254740993", 9007199254740992.0},
      {"2.2250738585072014e-308", 2.2250738585072014e-308},
      {"1e-7", 1e-7},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
  };
  for (const Case& c : cases) {
    // The number under test becomes the x of a move. The 0 after it supplies the y, without which
    // the move would be dropped as incomplete.
    const PathCommands parsed = parsePath(std::string("M ") + c.text + " 0");
    // Fatal, because the next line indexes the first command.
    ASSERT_EQ(parsed.size(), 1u) << c.text;
    EXPECT_EQ(parsed[0][0], c.expected) << c.text;
  }
}

// Inputs of this size show up work that grows with the square of the length or recursion that
// deepens with each character. No time is measured; such a parser would stall or run out of stack.
TEST(ParsePath, HandlesMultiMegabyteTexts) {
  std::string many = "M 0 0";
  for (int i = 0; i < 400000; ++i) many += " L 1 2";
  const PathCommands parsed = parsePath(many);
  // One move and 400000 lines.
  ASSERT_EQ(parsed.size(), 400001u);
  EXPECT_EQ(parsed.back(), (PathCommand{'L', {1, 2}}));

  // One number written with millions of digits.
  const std::string longNumber = "M " + std::string(3000000, '0') + "7 1";
  // Leading zeros do not change the value: three million of them before a 7 still read as 7.
  EXPECT_EQ(parsePath(longNumber), (PathCommands{{'M', {7, 1}}}));

  // Millions of characters that are no command.
  EXPECT_TRUE(parsePath(std::string(3000000, '.')).empty());
  // All the minus signs but the last are lone signs and are skipped. The last one stands directly
  // before the 1 and makes it -1.
  EXPECT_EQ(parsePath("M" + std::string(3000000, '-') + "1 2"), (PathCommands{{'M', {-1, 2}}}));
}

// Cuts the text after each byte, so the end falls inside numbers, between arc flags and in the
// middle of runs. A cut number can still be a valid shorter one, as "M10-2" is for "M10-20.5e1",
// so the loop checks counts and not values.
TEST(ParsePath, EveryPrefixOfAPathGivesOnlyCompleteCommands) {
  const std::string text = "M10-20.5e1l.5.5,3 4H-1v+2C1 2 3 4 5 6s1,2,3,4Q1 2 3 4t5 6a1 2 30 1020 3z";
  // Runs from the empty text at n = 0 to the whole text at n = size.
  for (std::size_t n = 0; n <= text.size(); ++n) {
    const PathCommands parsed = parsePath(std::string_view(text).substr(0, n));
    expectWellFormed(parsed);
    EXPECT_LE(parsed.size(), parsePath(text).size());
  }
  // The l is followed by two pairs and so gives two commands; the other nine letters give one
  // each. In the arc, "1020" reads as the flags 1 and 0 and the number 20.
  EXPECT_EQ(parsePath(text).size(), 11u);
}

// Feeds random texts through the parser, the simplifier and the box. The checks cover the shape of
// the commands; the box only has to be computed without failing, and its value is not looked at.
TEST(ParsePath, RandomBytesNeverBreakTheChain) {
  // A fixed seed makes each run use the same texts, so a failure can be repeated.
  std::mt19937 random(12345);
  const std::string alphabet = "MmLlHhVvCcSsQqTtAaZze.+-,0123456789 \t#";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // From 0 to 79 characters, so empty texts occur as well.
    const int length = static_cast<int>(random() % 80);
    for (int i = 0; i < length; ++i) {
      // Even rounds draw from characters that paths are made of, which often form real commands
      // and reach the simplifier. Odd rounds draw any byte, zero and non-ASCII ones included.
      text += round % 2 == 0 ? alphabet[random() % alphabet.size()]
                             : static_cast<char>(random() % 256);
    }
    const PathCommands parsed = parsePath(text);
    expectWellFormed(parsed);
    const PathCommands simple = makePathSimpler(parsed);
    for (const PathCommand& c : simple) {
      // Only these five capital letters may remain: relative, smooth, horizontal, vertical and arc
      // commands must all have been rewritten.
      EXPECT_NE(std::string("MLCQZ").find(c.op), std::string::npos) << text;
    }
    expectWellFormed(simple);
    (void)pathBox(simple);
  }
}

// ---------------------------------------------------------------------------
// makePathSimpler

class SimplifyTest : public testing::TestWithParam<TextCase> {};

TEST_P(SimplifyTest, GivesAbsoluteMoveLineCurveCloseCommands) {
  const PathCommands simple = makePathSimpler(parsePath(GetParam().text));
  EXPECT_EQ(simple, GetParam().expected);
}

// Smooth curves mirror the last control through the current point. After C 0 10 10 10 10 0 the
// control (10, 10) mirrored through (10, 0) gives (2*10 - 10, 2*0 - 10) = (10, -10). Chained T
// commands mirror the control just derived: (10, 10) through (20, 0) gives (30, -10), and that
// through (40, 0) gives (50, 10). With no curve of the same family before, the control is the
// current point itself. An arc of zero radius draws nothing but still moves the pen to (20, 0), so
// the next l 10 0 ends at (30, 0).
INSTANTIATE_TEST_SUITE_P(
    Texts, SimplifyTest,
    testing::Values(
        TextCase{"RelativeMoveAndImpliedLines", "m 10 10 20 0 0 20 z",
                 {{'M', {10, 10}}, {'L', {30, 10}}, {'L', {30, 30}}, {'Z', {}}}},
        TextCase{"HorizontalAndVerticalBecomeLines", "M 10 10 H 30 V 40 h -5 v -5",
                 {{'M', {10, 10}}, {'L', {30, 10}}, {'L', {30, 40}}, {'L', {25, 40}}, {'L', {25, 35}}}},
        TextCase{"RelativeCurvesAddTheCurrentPointToEveryPair", "M 10 10 c 0 10 10 10 10 0 q 5 5 10 0",
                 {{'M', {10, 10}}, {'C', {10, 20, 20, 20, 20, 10}}, {'Q', {25, 15, 30, 10}}}},
        TextCase{"SmoothCubicWithoutCubicBeforeStartsAtCurrentPoint", "M 0 0 S 10 10 20 0",
                 {{'M', {0, 0}}, {'C', {0, 0, 10, 10, 20, 0}}}},
        TextCase{"SmoothCubicAfterCubicReflectsItsSecondControl",
                 "M 0 0 C 0 10 10 10 10 0 S 20 -10 20 0",
                 {{'M', {0, 0}}, {'C', {0, 10, 10, 10, 10, 0}}, {'C', {10, -10, 20, -10, 20, 0}}}},
        TextCase{"SmoothCubicAfterSmoothCubicReflects", "M 0 0 S 10 10 20 0 s 10 -10 20 0",
                 {{'M', {0, 0}}, {'C', {0, 0, 10, 10, 20, 0}}, {'C', {30, -10, 30, -10, 40, 0}}}},
        TextCase{"RelativeSmoothCubicAfterRelativeCubic", "m 10 10 c 0 10 10 10 10 0 s 10 -10 10 0",
                 {{'M', {10, 10}}, {'C', {10, 20, 20, 20, 20, 10}}, {'C', {20, 0, 30, 0, 30, 10}}}},
        TextCase{"SmoothCubicAfterQuadraticReflectsNothing", "M 0 0 Q 10 10 20 0 S 30 10 40 0",
                 {{'M', {0, 0}}, {'Q', {10, 10, 20, 0}}, {'C', {20, 0, 30, 10, 40, 0}}}},
        TextCase{"SmoothQuadraticWithoutQuadraticBeforeIsFlat", "M 0 0 L 5 0 T 10 0",
                 {{'M', {0, 0}}, {'L', {5, 0}}, {'Q', {5, 0, 10, 0}}}},
        TextCase{"SmoothQuadraticAfterQuadraticReflectsItsControl", "M 0 0 Q 10 10 20 0 T 40 0 t 20 0",
                 {{'M', {0, 0}}, {'Q', {10, 10, 20, 0}}, {'Q', {30, -10, 40, 0}}, {'Q', {50, 10, 60, 0}}}},
        TextCase{"SmoothQuadraticAfterCubicReflectsNothing", "M 0 0 C 0 10 10 10 10 0 T 20 0",
                 {{'M', {0, 0}}, {'C', {0, 10, 10, 10, 10, 0}}, {'Q', {10, 0, 20, 0}}}},
        TextCase{"CloseReturnsToSubpathStart", "M 10 10 L 20 10 Z l 5 5",
                 {{'M', {10, 10}}, {'L', {20, 10}}, {'Z', {}}, {'L', {15, 15}}}},
        TextCase{"CloseReturnsToTheLatestMove", "M 0 0 L 1 1 M 10 10 L 20 10 z l 0 5",
                 {{'M', {0, 0}}, {'L', {1, 1}}, {'M', {10, 10}}, {'L', {20, 10}}, {'Z', {}}, {'L', {10, 15}}}},
        TextCase{"ZeroRadiusArcOnlyMovesTheCurrentPoint", "M 0 0 A 0 10 0 0 1 20 0 l 10 0",
                 {{'M', {0, 0}}, {'L', {30, 0}}}},
        TextCase{"ArcToItsOwnStartGivesNothing", "M 5 5 A 10 10 0 0 1 5 5 l 1 1",
                 {{'M', {5, 5}}, {'L', {6, 6}}}}),
    caseName<TextCase>);

// The arc is written out as cubics, yet a following S or T must not mirror their controls: both
// use the current point (20, 0).
TEST(MakePathSimpler, SmoothCurvesAfterAnArcReflectNothing) {
  const PathCommands simple =
      makePathSimpler(parsePath("M 0 0 A 10 10 0 0 1 20 0 S 30 10 40 0 M 0 0 A 10 10 0 0 1 20 0 T 40 0"));
  // Each half circle becomes two cubics, so the list is M, C, C, C from the S, then M, C, C, Q
  // from the T. That puts the smooth curves at indexes 3 and 7.
  ASSERT_EQ(simple.size(), 8u);
  EXPECT_EQ(simple[3], (PathCommand{'C', {20, 0, 30, 10, 40, 0}}));
  EXPECT_EQ(simple[7], (PathCommand{'Q', {20, 0, 40, 0}}));
}

TEST(MakePathSimpler, SkipsCommandsThatCannotBeDrawn) {
  // Written by hand because parsePath drops such commands itself: an L with one number and a
  // letter that is no command.
  const PathCommands raw = {{'M', {1, 2}}, {'L', {3}}, {'X', {1, 2}}, {'L', {4, 5}}};
  EXPECT_EQ(makePathSimpler(raw), (PathCommands{{'M', {1, 2}}, {'L', {4, 5}}}));
}

TEST(MakePathSimpler, SkipsRelativeCommandsThatCarryThePenBeyondADouble) {
  // 1e308 + 1e308 exceeds the largest double, about 1.8e308, so the relative line is left out. The
  // absolute line after it sets the pen to (5, 5), and relative commands work again from there.
  const PathCommands simple = makePathSimpler(parsePath("M 1e308 0 l 1e308 0 L 5 5 l 1 1"));
  EXPECT_EQ(simple, (PathCommands{{'M', {1e308, 0}}, {'L', {5, 5}}, {'L', {6, 6}}}));
}

TEST(MakePathSimpler, SkipsSmoothCurvesWhoseReflectedControlIsBeyondADouble) {
  // Mirroring the control 1e308 through -1e308 would need 2 * -1e308 - 1e308 = -3e308, which
  // overflows, so the S is skipped. The T then starts from (-1e308, 0) and not from the skipped
  // end (2, 2), and its control is that same point because no quadratic came before.
  const PathCommands simple = makePathSimpler(parsePath("M -1e308 0 C 1e308 0 1e308 0 -1e308 0 S 1 1 2 2 T 3 3 L 4 4"));
  EXPECT_EQ(simple, (PathCommands{{'M', {-1e308, 0}}, {'C', {1e308, 0, 1e308, 0, -1e308, 0}}, {'Q', {-1e308, 0, 3, 3}}, {'L', {4, 4}}}));
}

TEST(PathBox, IsFiniteForTextWithNumbersTooLargeForADouble) {
  // Both moves hold a number out of range and are dropped. The lines that remain are measured from
  // (0, 0), so no infinity reaches the box.
  const Box box = pathBox(makePathSimpler(parsePath("M0 -1e999 m0 1e999 l0 0 L 10 5")));
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.width, 10);
  EXPECT_EQ(box.height, 5);
}

TEST(ArcToCurves, AnArcWhoseCurvesCannotBePlacedInFiniteNumbersGivesNone) {
  // The coordinates here fit in a double, but working out an arc of this size can overflow.
  // Whatever the arc gives must be finite, and the line after it must survive.
  const PathCommands simple = makePathSimpler(parsePath("M 10 10 A 1e308 1e308 45 0 0 -1e308 1e308 L 5 5"));
  for (const PathCommand& c : simple) {
    for (int i = 0; i < c.argc; ++i) EXPECT_TRUE(std::isfinite(c.args[static_cast<size_t>(i)])) << c.op;
  }
  EXPECT_EQ(simple.back(), (PathCommand{'L', {5, 5}}));
}

TEST(MakePathSimpler, LeavesASimplifiedListAsItIs) {
  // The text mixes relative, horizontal, smooth and arc commands, so the first pass has much to
  // rewrite. The second pass must then change nothing, not even by rounding.
  const PathCommands simple = makePathSimpler(parsePath("m 1 2 h 3 s 1 2 3 4 t 5 6 a 4 4 0 0 1 8 0 z"));
  EXPECT_EQ(makePathSimpler(simple), simple);
}

// ---------------------------------------------------------------------------
// Arcs to curves

struct ArcCase {
  const char* name;
  std::string text;  // a move, then one arc
  // Centre of the circle in path coordinates, from which the distances to the curves are measured.
  Point center;
  double radius;
  // How many cubics the arc becomes, not counting the move.
  std::size_t curves;
  Point end;
};

void PrintTo(const ArcCase& c, std::ostream* os) { *os << c.name; }

class ArcTest : public testing::TestWithParam<ArcCase> {};

// Every curve starts where the last one ended, its ends lie on the circle, and
// its middle lies on the circle up to the error of a cubic approximation.
TEST_P(ArcTest, CurvesFollowTheCircle) {
  const ArcCase& c = GetParam();
  const PathCommands simple = makePathSimpler(parsePath(c.text));
  // The extra command is the move. Being fatal, the check also keeps the indexing below within the
  // list.
  ASSERT_EQ(simple.size(), c.curves + 1);
  ASSERT_EQ(simple[0].op, 'M');
  Point current{simple[0][0], simple[0][1]};
  auto distance = [&](Point p) { return std::hypot(p.x - c.center.x, p.y - c.center.y); };
  for (std::size_t i = 1; i < simple.size(); ++i) {
    const PathCommand& curve = simple[i];
    ASSERT_EQ(curve.op, 'C');
    const Point c1{curve[0], curve[1]}, c2{curve[2], curve[3]}, end{curve[4], curve[5]};
    EXPECT_NEAR(distance(end), c.radius, 1e-9 * c.radius) << "curve " << i;
    // A cubic drawn for a quarter circle strays from it by at most about 2.7e-4 of the radius,
    // hence the wider tolerance here than at the ends.
    EXPECT_NEAR(distance(cubicPoint(current, c1, c2, end, 0.5)), c.radius, 3e-4 * c.radius)
        << "curve " << i;
    // A cubic does not store its start, so the end of this one is kept for the next.
    current = end;
  }
  // Exact on purpose: the last curve must end at the point as written and not at one recomputed
  // from an angle, or later commands would start slightly off.
  EXPECT_EQ(current, c.end);
}

// One cubic covers up to a quarter turn, so a quarter, a half and three quarters of a circle give
// 1, 2 and 3. Radii of 1 cannot span the 20 units between the ends, so they grow to 10, the
// smallest that can. Negative radii count by their size.
INSTANTIATE_TEST_SUITE_P(
    Arcs, ArcTest,
    testing::Values(
        ArcCase{"HalfCircle", "M 0 0 A 10 10 0 0 1 20 0", {10, 0}, 10, 2, {20, 0}},
        ArcCase{"HalfCircleOtherSweep", "M 0 0 A 10 10 0 0 0 20 0", {10, 0}, 10, 2, {20, 0}},
        ArcCase{"NegativeRadiiCountBySize", "M 0 0 A -10 -10 0 0 1 20 0", {10, 0}, 10, 2, {20, 0}},
        ArcCase{"TooSmallRadiiAreScaledUp", "M 0 0 A 1 1 0 0 1 20 0", {10, 0}, 10, 2, {20, 0}},
        ArcCase{"SmallArcIsOneCurve", "M 0 0 A 10 10 0 0 1 10 10", {0, 10}, 10, 1, {10, 10}},
        ArcCase{"LargeArcIsThreeCurves", "M 0 0 A 10 10 0 1 1 10 10", {10, 0}, 10, 3, {10, 10}},
        ArcCase{"RelativeArcEndsRelativeToCurrentPoint", "M 100 50 a 5 5 0 0 0 0 10", {100, 55}, 5, 2,
                {100, 60}},
        ArcCase{"RotationOfACircleChangesNothing", "M 0 0 A 10 10 45 1 0 10 10", {0, 10}, 10, 3, {10, 10}}),
    caseName<ArcCase>);

TEST(ArcToCurves, SweepFlagChoosesTheSideOfTheHalfCircle) {
  // On a plane whose y grows downwards, sweep 1 runs through the top.
  const PathCommands up = makePathSimpler(parsePath("M 0 0 A 10 10 0 0 1 20 0"));
  const PathCommands down = makePathSimpler(parsePath("M 0 0 A 10 10 0 0 0 20 0"));
  ASSERT_EQ(up.size(), 3u);
  ASSERT_EQ(down.size(), 3u);
  // Arguments 4 and 5 of the first curve are its end, the middle of the half circle: (10, -10) for
  // sweep 1 and (10, 10) for sweep 0.
  EXPECT_NEAR(up[1][4], 10, 1e-9);
  EXPECT_NEAR(up[1][5], -10, 1e-9);
  EXPECT_NEAR(down[1][4], 10, 1e-9);
  EXPECT_NEAR(down[1][5], 10, 1e-9);
  // A quarter circle's control points sit on the tangents at (4/3)tan(pi/8)
  // of the radius.
  const double k = 10 * 4.0 / 3.0 * std::tan(M_PI / 8);
  // Here k is about 5.523. The first control lies straight above the start at (0, -5.523), the
  // second to the left of the top at (4.477, -10).
  EXPECT_NEAR(up[1][0], 0, 1e-9);
  EXPECT_NEAR(up[1][1], -k, 1e-9);
  EXPECT_NEAR(up[1][2], 10 - k, 1e-9);
  EXPECT_NEAR(up[1][3], -10, 1e-9);
}

TEST(ArcToCurves, RotatedEllipseEndsOnTheEllipse) {
  // An ellipse with radii 20 and 10, turned by 90 degrees: its long axis is
  // vertical. From its top to its bottom through the left.
  const PathCommands simple = makePathSimpler(parsePath("M 0 -20 A 20 10 90 0 0 0 20"));
  ASSERT_EQ(simple.size(), 3u);
  // The first of the two curves ends where the short axis meets the ellipse on the left, at (-10,
  // 0).
  EXPECT_NEAR(simple[1][4], -10, 1e-9);
  EXPECT_NEAR(simple[1][5], 0, 1e-9);
  // The end of the arc is taken over as written, so it is compared without tolerance.
  EXPECT_EQ(simple[2][4], 0);
  EXPECT_EQ(simple[2][5], 20);
}

// ---------------------------------------------------------------------------
// getBoundsOfCurve and the path box

TEST(GetBoundsOfCurve, TakesInTheCurvesExtremes) {
  struct Case {
    const char* name;
    Point p0, p1, p2, p3;
    Point min, max;
  };
  // In the arch, y(t) = 30t(1 - t), which peaks at t = 0.5 with 7.5, well below the controls at
  // 10. Its slope is linear in t, that of the straight cubic is constant and that of the single
  // point is zero, so solving for the extremes must cope with a vanishing square term. In the
  // overshoot the slope is zero at t = 0.146 and 0.854, which gives the two values beyond the
  // ends.
  const Case cases[] = {
      {"ArchReachesThreeQuartersOfItsControls", {0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}, {10, 7.5}},
      {"MonotoneCurveIsBoundedByItsEnds", {0, 0}, {1, 2}, {3, 4}, {5, 5}, {0, 0}, {5, 5}},
      {"StraightCubicHasTheBoxOfItsEnds", {0, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 0}, {3, 3}},
      {"SingularPoint", {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}, {4, 4}},
      {"OvershootOnBothSides", {0, 0}, {-10, 0}, {20, 0}, {10, 0}, {-2.0710678118654755, 0},
       {12.071067811865476, 0}},
  };
  for (const Case& c : cases) {
    const auto [lo, hi] = getBoundsOfCurve(c.p0, c.p1, c.p2, c.p3);
    EXPECT_NEAR(lo.x, c.min.x, 1e-9) << c.name;
    EXPECT_NEAR(lo.y, c.min.y, 1e-9) << c.name;
    EXPECT_NEAR(hi.x, c.max.x, 1e-9) << c.name;
    EXPECT_NEAR(hi.y, c.max.y, 1e-9) << c.name;
  }
}

TEST(PathBox, SizesAndPlacesThePath) {
  struct Case {
    const char* text;
    // Left, top, width and height: {-5, -5, 10, 15} reaches from (-5, -5) to (5, 10).
    Box expected;
  };
  // Treated as that cubic, the first path reaches 7.5, where the quadratic itself would stop at 5.
  // Moves draw nothing, so a trailing M 50 50 does not widen the box and a leading one does not
  // anchor it. A path of moves and a close alone gives the zero box at the origin, not one at its
  // last point. After Z the pen is back at (0, 0), so the line to (0, -10) extends the box upwards
  // only.
  const Case cases[] = {
      // The quadratic counts as the cubic with both controls at (10, 10).
      {"M 0 0 Q 10 10 20 0", {0, 0, 20, 7.5}},
      {"M 0 0 L 10 10 M 50 50", {0, 0, 10, 10}},
      {"M 0 0 C 0 10 10 10 10 0", {0, 0, 10, 7.5}},
      {"M -5 -5 L 5 10", {-5, -5, 10, 15}},
      {"M 0 0 L 10 0 Z L 0 -10", {0, -10, 10, 10}},
      {"M 100 100 m 1 1 l 1 1", {101, 101, 1, 1}},
      {"M 0 0 A 10 10 0 0 1 20 0", {0, -10, 20, 10}},
      {"", {0, 0, 0, 0}},
      {"M 5 5 M 7 7 Z", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Box box = pathBox(makePathSimpler(parsePath(c.text)));
    EXPECT_NEAR(box.left, c.expected.left, 1e-9) << c.text;
    EXPECT_NEAR(box.top, c.expected.top, 1e-9) << c.text;
    EXPECT_NEAR(box.width, c.expected.width, 1e-9) << c.text;
    EXPECT_NEAR(box.height, c.expected.height, 1e-9) << c.text;
  }
}

}  // namespace
}  // namespace qs
