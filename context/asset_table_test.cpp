// The compiled-in asset table holds every file of the built page under its
// key, and gives back its exact bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "asset_table.h"
#include "test_brotli.h"

namespace fs = std::filesystem;
using qs::context::AssetEntry;
using qs::context::AssetTable;
using qs::context::builtin_assets;

namespace {

std::vector<std::uint8_t> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

using qs::context::testing_support::brotli;

}  // namespace

TEST(AssetTable, HoldsEveryBuiltFileWithItsBytes) {
  const fs::path root = QS_PAGE_DIR;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::string key;
    // Joining the parts with "/" gives the form the table uses: "assets/app.js" becomes
    // "/assets/app.js".
    for (const auto& part : fs::relative(entry.path(), root)) key += "/" + part.string();
    auto bytes = builtin_assets().get(key);
    // Stops the test on a missing key, since the next line dereferences the value.
    ASSERT_TRUE(bytes.has_value()) << key;
    EXPECT_EQ(*bytes, read_file(entry.path())) << key;
  }
  // The loop shows that no file is missing; equal counts show that the table has no extra entry.
  EXPECT_EQ(builtin_assets().entries().size(), files);
  EXPECT_TRUE(builtin_assets().find("/index.html").has_value());
}

TEST(AssetTable, KeysCompareExactly) {
  // None of these may be folded, trimmed or completed to "/index.html".
  for (const char* key : {"/Index.html", "index.html", "/index.html/", "/index.htm", "", "/"}) {
    EXPECT_FALSE(builtin_assets().find(key).has_value()) << key;
  }
}

TEST(AssetTable, DamagedOrTruncatedStreamsGiveNothing) {
  const std::string text(20000, 'q');
  // 20003 bytes fill more than four output pieces of 4096 bytes, so the decoder has to be resumed
  // for more output.
  std::vector<std::uint8_t> good = brotli(text + "end");
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 2);
  // A complete stream with one more byte: the decoder finishes, but input is left over.
  std::vector<std::uint8_t> trailing = good;
  trailing.push_back(0);
  std::vector<std::uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0x12};
  std::vector<std::uint8_t> empty = brotli("");
  // Listed in byte order of the keys, which the binary search needs: "/trailing" stands before
  // "/truncated" because "a" sorts before "u".
  const AssetEntry entries[] = {
      {"/empty", empty}, {"/garbage", garbage}, {"/good", good}, {"/trailing", trailing}, {"/truncated", truncated},
  };
  AssetTable table(entries);
  auto good_bytes = table.get("/good");
  ASSERT_TRUE(good_bytes.has_value());
  EXPECT_EQ(std::string(good_bytes->begin(), good_bytes->end()), text + "end");
  // An empty file is a success with zero bytes, unlike a missing key.
  EXPECT_EQ(table.get("/empty"), std::vector<std::uint8_t>{});
  EXPECT_FALSE(table.get("/garbage").has_value());
  EXPECT_FALSE(table.get("/truncated").has_value());
  EXPECT_FALSE(table.get("/trailing").has_value());
  EXPECT_FALSE(table.get("/missing").has_value());
}
