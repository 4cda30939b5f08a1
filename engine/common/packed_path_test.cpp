/*
 * Checks that packing a simplified command list loses nothing, by unpacking it and comparing with
 * the list it came from. Fixed cases, lists grown by append and random paths all go through that
 * round trip, and a last test bounds the memory taken.
 */
#include "common/packed_path.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qs {
namespace {

struct PackedCase {
  const char* name;
  PathCommands commands;
};

// One entry is built by parsing and simplifying a path while the table is initialized, before any
// test runs.
const PackedCase kPackedCases[] = {
    {"Empty", {}},
    {"AMoveAlone", {{'M', {3, 4}}}},
    {"EveryLetter", {{'M', {0, 0}}, {'L', {10, -2.5}}, {'C', {1, 2, 3, 4, 5, 6}}, {'Q', {7, 8, 9, 10}}, {'Z', {}}}},
    {"SubpathsAfterAClose", {{'M', {0, 0}}, {'L', {1, 1}}, {'Z', {}}, {'M', {5, 5}}, {'Q', {6, 6, 7, 5}}, {'Z', {}}}},
    {"ArcsTurnedIntoCurves", makePathSimpler(parsePath("M10 10 a 20 30 15 1 0 40 0 h -5 v 7 s 3 4 5 6 t 8 9 z"))},
    {"NumbersOfEveryKind", {{'M', {-0.0, 1e-300}}, {'L', {1e300, -123456.789012345678}}, {'C', {0.1, 0.2, 0.3, 1 / 3.0, 2 / 3.0, 5e-324}}}},
};

class PackedPathCases : public testing::TestWithParam<PackedCase> {};

TEST_P(PackedPathCases, GivesBackTheListItHolds) {
  const PathCommands& list = GetParam().commands;
  const PackedPath packed(list);
  EXPECT_EQ(packed.commands(), list);
  EXPECT_EQ(packed.size(), list.size());
  EXPECT_EQ(packed.empty(), list.empty());
  // back() on an empty vector is undefined, so the empty case is left out here; the test of
  // growing lists covers an empty PackedPath.
  if (!list.empty()) {
    EXPECT_EQ(packed.back(), list.back());
  }
  bool segments = false;
  for (const PathCommand& c : list) segments = segments || c.op != 'M';
  EXPECT_EQ(packed.hasSegments(), segments);

  // forEach walks the same commands with their numbers in place.
  size_t at = 0;
  packed.forEach([&](char letter, const double* numbers) {
    // A failed assertion leaves only this call of the lambda, not forEach or the test, but it
    // keeps list[at] from being read past its end.
    ASSERT_LT(at, list.size());
    const PathCommand& c = list[at++];
    EXPECT_EQ(letter, c.op);
    for (int i = 0; i < c.argc; ++i) EXPECT_EQ(numbers[i], c.args[static_cast<size_t>(i)]) << letter << " number " << i;
  });
  EXPECT_EQ(at, list.size());
}

// The names become part of the test names, so they must be unique and made of letters and digits.
std::string packedCaseName(const testing::TestParamInfo<PackedCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(PackedPath, PackedPathCases, testing::ValuesIn(kPackedCases), packedCaseName);

TEST(PackedPath, ListsGrownAtTheEndAreTheListsGrownAsCommands) {
  PathCommands list;
  PackedPath packed;
  EXPECT_FALSE(packed.hasSegments());
  EXPECT_EQ(packed.back(), PathCommand());
  // A second move follows without a close. After it the letters are MLM over 1 2 3 4 -5 6, and
  // back() must take just the last two numbers.
  const std::pair<char, Point> steps[] = {{'M', {1, 2}}, {'L', {3, 4}}, {'M', {-5, 6}}, {'L', {7.25, -8.5}}};
  for (const auto& [letter, p] : steps) {
    list.emplace_back(letter, std::initializer_list<double>{p.x, p.y});
    packed.append(letter, p.x, p.y);
    EXPECT_EQ(packed.commands(), list);
    EXPECT_EQ(packed.back(), list.back());
  }
  EXPECT_TRUE(packed.hasSegments());
}

TEST(PackedPath, RandomPathsComeBackAsTheirSimplifiedLists) {
  // A fixed seed repeats the same paths on each run, so a failure can be reproduced.
  std::mt19937 random(20261217);
  const std::string letters = "MmLlHhVvCcSsQqTtAaZz";
  std::uniform_int_distribution<size_t> letter(0, letters.size() - 1);
  std::uniform_real_distribution<double> number(-500, 500);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int length = 1 + round % 40;
    for (int k = 0; k < length; ++k) {
      const char c = letters[letter(random)];
      text += c;
      // Arguments 3 and 4 of an arc are its flags and must be 0 or 1, so they follow the parity of
      // the round; its other arguments are made non-negative, which keeps the radii valid.
      for (int i = 0; i < pathCommandArity(c); ++i) text += " " + std::to_string(c == 'A' || c == 'a' ? (i == 3 || i == 4 ? round % 2 : std::abs(number(random))) : number(random));
      text += ' ';
    }
    const PathCommands simplified = makePathSimpler(parsePath(text));
    // The comparison is with the simplified list and not with the text, so only the packing is
    // under test here.
    EXPECT_EQ(PackedPath(simplified).commands(), simplified) << text;
  }
}

TEST(PackedPath, TakesTheNumbersOfItsCommandsAndLittleMore) {
  // A hand-drawn outline: a move, eight curves and a close.
  PathCommands outline{{'M', {0, 0}}};
  for (int i = 0; i < 8; ++i) outline.push_back({'C', {1.0 * i, 2, 3, 4, 5, 6}});
  outline.push_back({'Z', {}});
  const PackedPath packed(outline);
  // 2 numbers for the move and 6 for each of 8 curves make 50, or 400 bytes with 8-byte doubles;
  // the close adds none. The 32 bytes allowed on top leave room for the ten letters.
  const size_t numbers = (2 + 8 * 6) * sizeof(double);
  EXPECT_GE(packed.bytes(), numbers);
  EXPECT_LE(packed.bytes(), numbers + 32);
  EXPECT_LT(packed.bytes(), outline.size() * sizeof(PathCommand) * 2 / 3);
}

}  // namespace
}  // namespace qs
