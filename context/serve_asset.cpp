/*
 * Turns a page URL into a complete response from the embedded files. The URL is cut down to a
 * decoded path, the path is tried under several keys in the asset table, and the file found is
 * typed by its leading bytes or, failing that, by the suffix of the requested path. Paths ending
 * in ".svg" skip both the fallback keys and the look at the bytes. Success and failure go through
 * the same header step, so both carry the origin, security policy and no-sniff headers.
 */
#include "serve_asset.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <glib.h>

namespace qs::context {
namespace {

std::string valid_utf8(std::string_view bytes) {
  // The length is passed because a view need not end in a zero byte. GLib returns a new copy with
  // invalid bytes replaced by U+FFFD, which has to be released with g_free.
  gchar* fixed = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Lies outside 0 to 15, so the caller can tell a wrong character from the digit 0.
  return -1;
}

// Decodes once, left to right: "%41" becomes "A", and "%2541" becomes "%41" and stays so. A "%"
// without two hex digits after it is kept. UTF-8 is repaired only at the end, since one character
// may be spread over several escapes, as in "%C3%A9".
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        // Moves to the second digit; the loop's own step then goes past it.
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return valid_utf8(bytes);
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// The order of the table matters: the longer "II*" pattern has to stand before the four-byte one,
// which would otherwise take its files.
struct Signature {
  std::size_t offset;
  // Written with the sv suffix, which keeps zero bytes inside a pattern; a view made from a plain
  // C string would end at the first one.
  std::string_view bytes;
  std::string_view type;
};

using namespace std::string_view_literals;

// Signatures of a common file-type sniffer, first match wins: pictures,
// video, audio, fonts, documents and archives, executables.
constexpr std::array kSignatures = {
    Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    Signature{0, "\x00\x00\x00\x0C\x6A\x50\x20\x20"sv, "image/jp2"},
    Signature{0, "\x89PNG"sv, "image/png"},
    Signature{0, "GIF8"sv, "image/gif"},
    Signature{8, "WEBP"sv, "image/webp"},
    Signature{0, "II*\x00\x10\x00\x00\x00\x43\x52"sv, "image/x-canon-cr2"},
    Signature{0, "II*\x00"sv, "image/tiff"},
    Signature{0, "MM\x00*"sv, "image/tiff"},
    Signature{0, "BM"sv, "image/bmp"},
    Signature{0, "8BPS"sv, "image/vnd.adobe.photoshop"},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{0, "\xFF\x0A"sv, "image/jxl"},
    Signature{0, "\x1A\x45\xDF\xA3"sv, "video/x-matroska"},
    Signature{8, "AVI "sv, "video/x-msvideo"},
    Signature{0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11"sv, "video/x-ms-wmv"},
    Signature{0, "\x00\x00\x01\xBA"sv, "video/mpeg"},
    Signature{0, "\x00\x00\x01\xB3"sv, "video/mpeg"},
    Signature{0, "FLV\x01"sv, "video/x-flv"},
    Signature{0, "MThd"sv, "audio/midi"},
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{0, "\xFF\xFB"sv, "audio/mpeg"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{0, "fLaC"sv, "audio/x-flac"},
    Signature{8, "WAVE"sv, "audio/x-wav"},
    Signature{0, "#!AMR"sv, "audio/amr"},
    Signature{8, "AIFF"sv, "audio/aiff"},
    Signature{0, "wOFF"sv, "application/font-woff"},
    Signature{0, "wOF2"sv, "application/font-woff"},
    Signature{0, "\x00\x01\x00\x00\x00"sv, "application/font-sfnt"},
    Signature{0, "OTTO\x00"sv, "application/font-sfnt"},
    Signature{0, "%PDF"sv, "application/pdf"},
    Signature{0, "{\\rtf"sv, "application/rtf"},
    Signature{0, "%!"sv, "application/postscript"},
    Signature{0, "SQLite format 3\x00"sv, "application/vnd.sqlite3"},
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "PK\x05\x06"sv, "application/zip"},
    Signature{257, "ustar"sv, "application/x-tar"},
    Signature{0, "Rar!\x1A\x07"sv, "application/vnd.rar"},
    Signature{0, "\x1F\x8B\x08"sv, "application/gzip"},
    Signature{0, "BZh"sv, "application/x-bzip2"},
    Signature{0, "7z\xBC\xAF\x27\x1C"sv, "application/x-7z-compressed"},
    Signature{0, "\xFD" "7zXZ\x00"sv, "application/x-xz"},
    Signature{0, "\x28\xB5\x2F\xFD"sv, "application/zstd"},
    Signature{0, "MSCF"sv, "application/vnd.ms-cab-compressed"},
    Signature{0, "!<arch>\x0A" "debian"sv, "application/vnd.debian.binary-package"},
    Signature{0, "\xED\xAB\xEE\xDB"sv, "application/x-rpm"},
    Signature{0, "\x00" "asm\x01\x00\x00\x00"sv, "application/wasm"},
    Signature{0, "MZ"sv, "application/vnd.microsoft.portable-executable"},
    Signature{0, "\x7F" "ELF"sv, "application/x-executable"},
    Signature{0, "\xCA\xFE\xBA\xBE"sv, "application/java-vm"},
    Signature{0, "dex\x0A"sv, "application/vnd.android.dex"},
};

// In upper case, because text_type raises the body's letters before it compares.
constexpr std::array kHtmlStarts = {
    "<!DOCTYPE HTML"sv, "<HTML"sv, "<HEAD"sv, "<SCRIPT"sv, "<IFRAME"sv, "<H1"sv, "<DIV"sv, "<FONT"sv, "<TABLE"sv,
    "<A"sv,             "<STYLE"sv, "<TITLE"sv, "<B"sv,     "<BODY"sv,   "<BR"sv, "<P"sv,   "<!--"sv,
};

// A body too short for the pattern does not match, so nothing is read past its end: "ustar" at 257
// needs 262 bytes.
bool starts_with_at(std::span<const std::uint8_t> body, std::size_t offset, std::string_view bytes) {
  if (body.size() < offset + bytes.size()) return false;
  return std::memcmp(body.data() + offset, bytes.data(), bytes.size()) == 0;
}

// The ISO base media types by their brand: AVIF and HEIF pictures, else video.
std::string_view ftyp_type(std::span<const std::uint8_t> body) {
  // The brand lies in bytes 8 to 11, so at least 12 bytes are needed.
  if (!starts_with_at(body, 4, "ftyp") || body.size() < 12) return {};
  std::string_view brand(reinterpret_cast<const char*>(body.data()) + 8, 4);
  if (brand == "avif" || brand == "avis") return "image/avif";
  if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "msf1") return "image/heif";
  if (brand == "qt  ") return "video/quicktime";
  if (brand == "M4A ") return "audio/m4a";
  if (brand == "M4V " || brand == "M4VH" || brand == "M4VP") return "video/x-m4v";
  return "video/mp4";
}

// Leading blanks are skipped for HTML and XML, but "#!" has to stand at the very start of the
// body. An empty result means that nothing matched.
std::string_view text_type(std::span<const std::uint8_t> body) {
  std::size_t i = 0;
  auto blank = [](std::uint8_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; };
  while (i < body.size() && blank(body[i])) ++i;
  std::span<const std::uint8_t> rest = body.subspan(i);
  for (std::string_view start : kHtmlStarts) {
    // Equal length is too short as well, because the byte after the tag name is read below.
    if (rest.size() <= start.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < start.size() && same; ++k) {
      same = g_ascii_toupper(static_cast<char>(rest[k])) == start[k];
    }
    // The next byte has to end the name: "<p>" matches "<P", while "<pre>" goes on with "r" and
    // does not.
    if (same && (rest[start.size()] == '>' || rest[start.size()] == ' ')) return "text/html";
  }
  if (starts_with_at(rest, 0, "<?xml")) return "text/xml";
  if (starts_with_at(body, 0, "#!")) return "text/x-shellscript";
  return {};
}

}  // namespace

// Splits at "/" and "\", drops empty and "." parts and puts "/" before each part kept: "a\b//./c"
// becomes "/a/b/c". A ".." is kept as an ordinary part and not resolved; an empty path gives "/".
std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key += '/';
      key += part;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string requested_path(std::string_view url) {
  // Cut before decoding, so that an escaped "%3F" stays in the path as a question mark.
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path;
  if (url.substr(0, kPageOrigin.size()) == kPageOrigin) path = url.substr(kPageOrigin.size());
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string decoded = percent_decode(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

// Goes from fixed signatures to the brand check and then to text; an empty result leaves the
// choice to the suffix.
std::string_view sniff_type(std::span<const std::uint8_t> body) {
  for (const Signature& s : kSignatures) {
    if (starts_with_at(body, s.offset, s.bytes)) return s.type;
  }
  if (auto t = ftyp_type(body); !t.empty()) return t;
  return text_type(body);
}

std::string_view suffix_type(std::string_view path) {
  std::size_t dot = path.rfind('.');
  // Without a dot the whole path is compared as the suffix. Case counts: "JS" does not match "js".
  std::string_view suffix = dot == std::string_view::npos ? path : path.substr(dot + 1);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes = {{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const auto& [s, type] : kTypes) {
    if (s == suffix) return type;
  }
  return "application/octet-stream";
}

AssetResponse serve_asset(const AssetTable& table, std::string_view url) {
  const std::string path = requested_path(url);
  const bool picture_by_suffix = ends_with(path, ".svg");

  std::string served;
  std::optional<std::vector<std::uint8_t>> bytes;
  // For "about" the keys are "/about", "/about.html", "/about/index.html" and "/index.html"; the
  // last one makes an unknown path open the entry page.
  const std::array candidates = {path, path + ".html", path + "/index.html", std::string("index.html")};
  // A picture is typed by its suffix alone, so only its own file answers
  // for it: the entry page is never sent as a picture.
  const std::size_t tries = picture_by_suffix ? 1 : candidates.size();
  // Ends at the first hit, so served still holds the key that matched when the HTML check below
  // reads it.
  for (std::size_t i = 0; i < tries && !bytes; ++i) {
    served = asset_key(candidates[i]);
    bytes = table.get(served);
  }

  AssetResponse response;
  auto finish = [&](std::string_view type) {
    response.content_type = type;
    response.headers = {
        {"Access-Control-Allow-Origin", std::string(kPageOrigin)},
        {"Content-Type", std::string(type)},
        {"Content-Security-Policy", std::string(kContentSecurityPolicy)},
        {"X-Content-Type-Options", "nosniff"},
    };
  };
  // Reached when no candidate gave bytes, whether its key is absent or its stream does not
  // decompress.
  if (!bytes) {
    response.status = 500;
    std::string text = "asset not found: " + path;
    response.body.assign(text.begin(), text.end());
    finish("text/plain");
    return response;
  }
  // Asks about the key served, not the path requested: "about" may have been answered by
  // "/about.html".
  if (ends_with(served, ".html")) {
    std::string text = valid_utf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    bytes->assign(text.begin(), text.end());
  }
  std::string_view type;
  // An SVG that begins with "<?xml" would be sniffed as text/xml, so its bytes are not consulted.
  if (!picture_by_suffix) type = sniff_type(*bytes);
  if (type.empty()) type = suffix_type(path);
  // The type refers to constant text, not to these bytes, so it stays valid after the move.
  response.body = std::move(*bytes);
  finish(type);
  return response;
}

}  // namespace qs::context
