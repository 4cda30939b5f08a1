// How the desktop program answers every request of its page: from the asset
// table, by path, with fallbacks for page addresses, and a content type from
// the file's leading bytes or its suffix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset_table.h"

namespace qs::context {

// The page's origin: a scheme of the program's own on a fixed host, the same
// on every run and in every version, so the page's storage stays its own.
inline constexpr std::string_view kPageScheme = "quilora";
inline constexpr std::string_view kPageOrigin = "quilora://app";
// The address the window opens.
inline constexpr std::string_view kEntryUrl = "quilora://app/index.html";

// What the page may load and run: its own files, its WebAssembly engine
// (whose generated bindings compile functions at run time), its workers,
// and pictures from data and blob addresses. Nothing from elsewhere.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-eval' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
    "connect-src 'self' data: blob:; worker-src 'self' blob:; media-src 'self' data: blob:; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-src 'none'; frame-ancestors 'none'";

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent, Content-Type included
  std::vector<std::uint8_t> body;
};

// The key of a path: a leading "/", parts split at "/" and "\", empty and "."
// parts dropped, ".." parts kept as they are.
std::string asset_key(std::string_view path);

// The requested path of an address: cut at "?" or "#", the origin taken off,
// one trailing and one leading "/" removed, percent-decoded; "index.html"
// when nothing is left.
std::string requested_path(std::string_view url);

// The type that the leading bytes of `body` show, or empty.
std::string_view sniff_type(std::span<const std::uint8_t> body);
// The type of a path by its suffix; "application/octet-stream" for suffixes
// the table does not know.
std::string_view suffix_type(std::string_view path);

AssetResponse serve_asset(const AssetTable& table, std::string_view url);

}  // namespace qs::context
