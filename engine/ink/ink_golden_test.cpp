// The generators against the reference table that
// engine/ink/testdata/make_goldens.mjs computes in JavaScript. Every case
// must give the same text exactly; only where a sine or cosine enters (the
// ellipse points, the drift of the rough second trace) may a number differ
// in its last digits from what another system's library gives, and there
// the numbers are compared within a few units of their last place.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/json.h"
#include "common/numbers.h"
#include "common/path_data.h"
#include "ink/ink_cases.h"

namespace qs {
namespace {

Json goldens() {
  std::ifstream in(std::string(QS_FIXTURE_DIR) + "/../ink/testdata/ink_goldens.json", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  JsonParseResult parsed = parseJson(s.str());
  EXPECT_TRUE(parsed.ok) << "ink_goldens.json: " << parsed.error.message;
  return parsed.value;
}

std::vector<std::string> tokens(const std::string& text) {
  std::vector<std::string> out;
  std::string token;
  for (char c : text) {
    if (c == ' ' || c == ',') {
      if (!token.empty()) out.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  if (!token.empty()) out.push_back(token);
  return out;
}

// The same letters in the same places and every number within 1e-12 of
// the wanted one, relative to its size (at least 1).
bool closeEnough(const std::string& got, const std::string& want) {
  const auto a = tokens(got);
  const auto b = tokens(want);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = parseNumberText(a[i]);
    const auto y = parseNumberText(b[i]);
    if (!x || !y) {
      if (a[i] != b[i]) return false;
      continue;
    }
    if (std::fabs(*x - *y) > 1e-12 * std::fmax(1, std::fabs(*y))) return false;
  }
  return true;
}

TEST(InkGoldens, EveryCaseGivesTheReferenceText) {
  const Json table = goldens();
  const Json* cases = table.find("cases");
  ASSERT_TRUE(cases && cases->isArray());
  ASSERT_GE(cases->asArray().size(), 100u);
  size_t trig = 0, trigExact = 0;
  for (const Json& c : cases->asArray()) {
    const std::string name = c.find("name")->asString();
    const std::string want = c.find("expected")->asString();
    const std::string got = runInkCase(*c.find("args"));
    EXPECT_EQ(got.find("NaN"), std::string::npos) << name;
    EXPECT_EQ(got.find("Infinity"), std::string::npos) << name;
    if (!c.find("trig")->asBool()) {
      EXPECT_EQ(got, want) << name;
      continue;
    }
    ++trig;
    if (got == want) {
      ++trigExact;
    } else {
      EXPECT_TRUE(closeEnough(got, want)) << name << "\n got  " << got << "\n want " << want;
    }
  }
  std::cout << "[ ink goldens ] " << trigExact << " of " << trig << " cases with sines and cosines match exactly\n";
}

// The command lists that outlines are regenerated in place from are the
// texts' own numbers.
TEST(InkGoldens, CommandListsReadAsTheirTexts) {
  const Json table = goldens();
  size_t outlines = 0;
  for (const Json& c : table.find("cases")->asArray()) {
    const auto commands = runInkCaseCommands(*c.find("args"));
    if (!commands) continue;
    ++outlines;
    const std::string text = runInkCase(*c.find("args"));
    EXPECT_EQ(makePathSimpler(*commands), makePathSimpler(parsePath(text))) << c.find("name")->asString();
    EXPECT_EQ(commands->empty(), text.empty()) << c.find("name")->asString();
  }
  EXPECT_GE(outlines, 50u);
}

TEST(InkGoldens, ToleranceSeesAWrongNumberAndAWrongLetter) {
  EXPECT_TRUE(closeEnough("M 1 2.0000000000000004 Z", "M 1 2 Z"));
  EXPECT_FALSE(closeEnough("M 1 2.000001 Z", "M 1 2 Z"));
  EXPECT_FALSE(closeEnough("M 1 2 C", "M 1 2 Z"));
  EXPECT_FALSE(closeEnough("M 1 2", "M 1 2 Z"));
}

}  // namespace
}  // namespace qs
