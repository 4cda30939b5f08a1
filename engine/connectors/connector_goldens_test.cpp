// The connector path geometry against the reference table that
// engine/connectors/testdata/make_connector_goldens.mjs computes in
// JavaScript with Node's own number texts. No sine or cosine enters these
// cases, so every text must match exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/json.h"
#include "connectors/connector_cases.h"

namespace qs {
namespace {

Json goldens() {
  std::ifstream in(std::string(QS_FIXTURE_DIR) + "/../connectors/testdata/connector_goldens.json", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  JsonParseResult parsed = parseJson(s.str());
  EXPECT_TRUE(parsed.ok) << "connector_goldens.json: " << parsed.error.message;
  return parsed.value;
}

TEST(ConnectorGoldens, EveryCaseGivesTheReferenceText) {
  const Json table = goldens();
  const Json* cases = table.find("cases");
  ASSERT_TRUE(cases && cases->isArray());
  ASSERT_GE(cases->asArray().size(), 150u);
  size_t wobbled = 0;
  for (const Json& c : cases->asArray()) {
    const std::string name = c.find("name")->asString();
    const std::string want = c.find("expected")->asString();
    EXPECT_EQ(runConnectorCase(*c.find("args")), want) << name;
    if (want.find('C') != std::string::npos) ++wobbled;
  }
  EXPECT_GT(wobbled, 50u);
}

TEST(ConnectorGoldens, UnknownCasesGiveNothing) {
  EXPECT_EQ(runConnectorCase(Json::object({{"fn", "nothing"}})), "");
  EXPECT_EQ(runConnectorCase(Json::object({{"fn", "wobble"}, {"level", 1}})), "");
  EXPECT_EQ(runConnectorCase(Json("wobble")), "");
}

}  // namespace
}  // namespace qs
