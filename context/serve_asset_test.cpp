// serve_asset: paths with their fallbacks, content types from leading bytes
// or suffixes, and the headers of every answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "serve_asset.h"
#include "test_brotli.h"

namespace fs = std::filesystem;
using namespace qs::context;

namespace {

using qs::context::testing_support::brotli;

const std::string kPage = "<!doctype html>\n<html><body>entry</body></html>";
const std::string kLettering = "<!doctype html><title>lettering</title>";
const std::string kScript = "export const x = 1;";
// The explicit length keeps the signature at exactly 8 bytes, without the literal's terminator.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
// Built from an array and a count because the first byte is zero: the constructor that takes only
// a pointer would stop there and leave nothing but "glyphs".
const std::string kFont = std::string("\x00\x01\x00\x00\x00", 5) + "glyphs";
// The literal is split after "\x00" because a hex escape takes every hex digit that follows, so
// "\x00asm" would read the "a" as part of the number.
const std::string kWasm = std::string("\x00" "asm\x01\x00\x00\x00", 8) + "code";
const std::string kSvg = "<svg xmlns='http://www.w3.org/2000/svg'/>";
const std::string kCmap = "\xE0\x01packed map";

// A small page of the table's kinds, keys sorted.
struct Table {
  // Owns the keys and compressed bytes. It is filled completely before `entries` is built, so
  // growth of this vector cannot move a string or stream that an entry refers to.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> streams;
  std::vector<AssetEntry> entries;
  // Starts over an empty span, since `entries` has no content until the constructor body has run.
  AssetTable table{std::span<const AssetEntry>()};

  // Takes a std::map so that the entries come out in key order however the caller lists them:
  // sample() names "/icon.svg" before "/icon-192.png", yet the latter is stored first because "-"
  // sorts before ".". The entry whose key equals `damaged` gets three raw bytes in place of a
  // Brotli stream.
  explicit Table(std::map<std::string, std::string> files, std::string damaged = "") {
    for (auto& [key, text] : files) streams.emplace_back(key, key == damaged ? std::vector<std::uint8_t>{1, 2, 3} : brotli(text));
    for (auto& [key, stream] : streams) entries.push_back({key, stream});
    table = AssetTable(entries);
  }
};

std::map<std::string, std::string> sample() {
  return {
      {"/_redirects", "/* /index.html 200\n"},
      {"/a b.txt", "spaced"},
      {"/assets/app-X1.js", kScript},
      {"/assets/app-X1.css", "body{}"},
      {"/assets/qsengine.wasm", kWasm},
      {"/fonts/Hand.ttf", kFont},
      {"/icon.svg", kSvg},
      {"/icon-192.png", kPng},
      {"/index.html", kPage},
      {"/lettering.html", kLettering},
      {"/manifest.json", "{}"},
      {"/pdfreader/cmaps/UniGB-UTF8-V.bcmap", kCmap},
      {"/pdfreader/LICENSE", "licence"},
      {"/pdfreader/version.txt", "1"},
  };
}

// Copies by iterator range, so the zero bytes in the font and WebAssembly samples survive the
// comparison.
std::string body(const AssetResponse& r) { return {r.body.begin(), r.body.end()}; }

std::string header(const AssetResponse& r, std::string_view name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return "<none>";
}

}  // namespace

TEST(ServeAsset, PathsFallbacksAndTypes) {
  Table t(sample());
  struct Case {
    std::string url;
    std::string body;
    std::string type;
  };
  const std::string o(kPageOrigin);
  // Several rows pin the order of the fallbacks. "/lettering/" loses its slash and then finds
  // "/lettering.html"; "/assets/" names no file and gets the entry page. "/Index.html" gets it too
  // because keys are case-sensitive, and "/a%2" because its incomplete escape stays as written. An
  // address of another origin is answered with the entry page even when its path exists in the
  // table.
  const std::vector<Case> cases = {
      {o, kPage, "text/html"},
      {o + "/", kPage, "text/html"},
      {o + "/index.html", kPage, "text/html"},
      {o + "/assets/app-X1.js?v=2", kScript, "text/javascript"},
      {o + "/assets/app-X1.js#top", kScript, "text/javascript"},
      {o + "/assets\\app-X1.js", kScript, "text/javascript"},
      {o + "/assets//app-X1.js", kScript, "text/javascript"},
      {o + "/./assets/app-X1.js", kScript, "text/javascript"},
      {o + "/assets/app-X1.css", "body{}", "text/css"},
      {o + "/manifest.json", "{}", "application/json"},
      {o + "/lettering", kLettering, "text/html"},
      {o + "/lettering/", kLettering, "text/html"},
      {o + "/assets/", kPage, "text/html"},
      {o + "/Index.html", kPage, "text/html"},
      {o + "/no/such/page", kPage, "text/html"},
      {o + "/no-such.js", kPage, "text/html"},
      {o + "/a%20b.txt", "spaced", "text/plain"},
      {o + "/a%2", kPage, "text/html"},
      {o + "/icon.svg", kSvg, "image/svg+xml"},
      {o + "/icon-192.png", kPng, "image/png"},
      {o + "/fonts/Hand.ttf", kFont, "application/font-sfnt"},
      {o + "/assets/qsengine.wasm", kWasm, "application/wasm"},
      {o + "/pdfreader/cmaps/UniGB-UTF8-V.bcmap", kCmap, "application/octet-stream"},
      {o + "/pdfreader/LICENSE", "licence", "application/octet-stream"},
      {o + "/_redirects", "/* /index.html 200\n", "application/octet-stream"},
      {o + "/pdfreader/version.txt", "1", "text/plain"},
      {"https://elsewhere.example/assets/app-X1.js", kPage, "text/html"},
  };
  for (const Case& c : cases) {
    AssetResponse r = serve_asset(t.table, c.url);
    EXPECT_EQ(r.status, 200) << c.url;
    EXPECT_EQ(body(r), c.body) << c.url;
    EXPECT_EQ(r.content_type, c.type) << c.url;
    // The type is held twice, in its own field and in the header list, so both are compared.
    EXPECT_EQ(header(r, "Content-Type"), c.type) << c.url;
  }
}

TEST(ServeAsset, EveryAnswerCarriesTheOriginThePolicyAndNoSniffing) {
  Table t(sample());
  // The entry page, a stored picture and a picture that the table lacks, so the headers are
  // checked on different kinds of answer.
  for (const char* path : {"/", "/icon.svg", "/missing.svg"}) {
    AssetResponse r = serve_asset(t.table, std::string(kPageOrigin) + path);
    // The origin is written out here, so a change to the constant, which would part the page from
    // its storage, fails this test.
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "quilora://app") << path;
    EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff") << path;
    EXPECT_EQ(header(r, "Content-Security-Policy"), kContentSecurityPolicy) << path;
  }
  // The comparison in the loop takes its expected text from the constant itself and would accept
  // any policy; these two lines pin actual directives.
  EXPECT_NE(kContentSecurityPolicy.find("default-src 'self'"), std::string_view::npos);
  EXPECT_NE(kContentSecurityPolicy.find("object-src 'none'"), std::string_view::npos);
}

TEST(ServeAsset, AMissingPictureIsNotAnsweredWithTheEntryPage) {
  Table t(sample());
  // Unlike "/no-such.js", which gets the entry page with status 200, a missing .svg is an error,
  // and the message names the requested path without its leading slash.
  AssetResponse r = serve_asset(t.table, std::string(kPageOrigin) + "/pictures/missing.svg");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.content_type, "text/plain");
  EXPECT_EQ(body(r), "asset not found: pictures/missing.svg");
}

TEST(ServeAsset, WithoutTheEntryPageAMissingPathFails) {
  // The entry page is in the table but its stream is damaged, which has to count the same as a
  // missing file.
  Table t(sample(), "/index.html");
  for (const char* path : {"/", "/nothing", "/Index.html", "/assets/"}) {
    AssetResponse r = serve_asset(t.table, std::string(kPageOrigin) + path);
    EXPECT_EQ(r.status, 500) << path;
    EXPECT_EQ(r.content_type, "text/plain") << path;
    // The message holds the normalized path, not the address: "/" is reported as "index.html" and
    // "/assets/" as "assets".
    EXPECT_EQ(body(r), "asset not found: " + requested_path(std::string(kPageOrigin) + path)) << path;
  }
  EXPECT_EQ(body(serve_asset(t.table, std::string(kPageOrigin) + "/nothing")), "asset not found: nothing");
  // One damaged stream must not affect the other files of the table.
  EXPECT_EQ(serve_asset(t.table, std::string(kPageOrigin) + "/manifest.json").status, 200);
}

TEST(ServeAsset, HtmlPagesAreSentAsValidUtf8) {
  Table t(std::map<std::string, std::string>{{"/index.html", "<!doctype html>\xFF<p>"}});
  // The byte FF can never occur in UTF-8; it is replaced by U+FFFD, which takes the three bytes EF
  // BF BD.
  EXPECT_EQ(body(serve_asset(t.table, std::string(kPageOrigin) + "/")), "<!doctype html>\xEF\xBF\xBD<p>");
}

TEST(ServeAsset, Keys) {
  // ".." is not resolved, so "a/../b" does not turn into "/b", and a drive letter is an ordinary
  // part of the key.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"index.html", "/index.html"},  {"/assets//a.js", "/assets/a.js"}, {"assets\\a.js", "/assets/a.js"},
      {"./a/./b", "/a/b"},            {"a/../b", "/a/../b"},            {"C:/x", "/C:/x"},
      {"", "/"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(asset_key(path), key) << path;
}

TEST(ServeAsset, RequestedPaths) {
  const std::string o(kPageOrigin);
  // Escapes are read in either case (%4a and %4A are both "J"), while malformed ones such as
  // "%zz%" stay as they are. "%FF" decodes to an invalid byte and is then replaced. "a?b/c#d" is
  // cut at the first mark.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {o, "index.html"},           {o + "/", "index.html"},   {o + "//", ""},          {o + "/a/", "a"},
      {o + "/%41%4a%4A", "AJJ"},   {o + "/%zz%", "%zz%"},     {o + "/%FF", "\xEF\xBF\xBD"},
      {o + "/a?b/c#d", "a"},       {"file:///etc/passwd", "index.html"},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(requested_path(url), path) << url;
}

TEST(ServeAsset, Sniffing) {
  // `s` is taken by value so the bytes outlive the call that views them. Samples with zero bytes
  // need an explicit length, as a plain literal would end at the first zero.
  auto sniff = [](std::string s) { return std::string(sniff_type({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()})); };
  EXPECT_EQ(sniff(kPng), "image/png");
  EXPECT_EQ(sniff(kFont), "application/font-sfnt");
  EXPECT_EQ(sniff(kWasm), "application/wasm");
  EXPECT_EQ(sniff("\xFF\xD8\xFF\xE0"), "image/jpeg");
  EXPECT_EQ(sniff("GIF89a"), "image/gif");
  EXPECT_EQ(sniff(std::string("RIFF\x10\x00\x00\x00WEBPVP8 ", 16)), "image/webp");
  // Split after "\x1c" because the "f" of "ftyp" is a hex digit and would join the escape.
  EXPECT_EQ(sniff(std::string("\x00\x00\x00\x1c" "ftypavif", 12)), "image/avif");
  EXPECT_EQ(sniff("%PDF-1.7"), "application/pdf");
  EXPECT_EQ(sniff("wOF2...."), "application/font-woff");
  // Leading white space is skipped and the case of the tag is ignored.
  EXPECT_EQ(sniff(" \n\t<!DOCTYPE html>"), "text/html");
  EXPECT_EQ(sniff("<html lang=en>"), "text/html");
  EXPECT_EQ(sniff("<p>x"), "text/html");
  // The tag name has to end where the known name ends: "<p>" counts as HTML, "<pre>" does not. The
  // doctype below lacks its closing ">" and is not recognized either.
  EXPECT_EQ(sniff("<pre>"), "");
  EXPECT_EQ(sniff("<!doctype html"), "");
  EXPECT_EQ(sniff("<?xml version='1.0'?>"), "text/xml");
  EXPECT_EQ(sniff("#!/bin/sh"), "text/x-shellscript");
  // Script text has no telling first bytes, so the result is empty and the suffix has to decide.
  EXPECT_EQ(sniff("export {}"), "");
  EXPECT_EQ(sniff(""), "");
}

TEST(ServeAsset, EveryBuiltFileIsServedWithItsType) {
  const AssetTable& table = builtin_assets();
  const std::map<std::string, std::string> by_suffix = {
      {"js", "text/javascript"}, {"mjs", "text/javascript"}, {"css", "text/css"},     {"json", "application/json"},
      {"svg", "image/svg+xml"},  {"txt", "text/plain"},      {"html", "text/html"},   {"png", "image/png"},
      {"wasm", "application/wasm"}, {"ttf", "application/font-sfnt"}, {"otf", "application/font-sfnt"},
      {"woff2", "application/font-woff"}, {"woff", "application/font-woff"},
  };
  // Without this, an empty table would pass, since the loop would check nothing.
  ASSERT_GT(table.entries().size(), 5u);
  for (const AssetEntry& e : table.entries()) {
    const std::string key(e.key);
    AssetResponse r = serve_asset(table, std::string(kPageOrigin) + key);
    ASSERT_EQ(r.status, 200) << key;
    // Status 200 alone could also come from the entry page fallback; comparing the bytes rules
    // that out. For HTML it also requires the built file to be valid UTF-8 already, as repaired
    // bytes would differ.
    EXPECT_EQ(r.body, *table.get(key)) << key;
    const std::size_t slash = key.rfind('/'), dot = key.rfind('.');
    // A dot before the last slash belongs to a directory: "/a.b/LICENSE" has no suffix. The npos
    // test is needed because npos + 1 wraps to 0 and substr would return the whole key.
    const std::string suffix = dot == std::string::npos || dot < slash ? "" : key.substr(dot + 1);
    auto it = by_suffix.find(suffix);
    EXPECT_EQ(r.content_type, it == by_suffix.end() ? "application/octet-stream" : it->second) << key;
  }
}
