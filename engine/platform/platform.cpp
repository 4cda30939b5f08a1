/*
 * Supplies the parts of the platform that need no page: measuring defaults, a cache of grapheme
 * advances for each font, and the sharing of decoded pictures. Layout fetches a font's table with
 * advancesOf(), calls ask() for its graphemes, passes the new ones to measureAsked() and then
 * reads widths with find(). Pictures are looked up with sharedPicture() and recorded with
 * keepShared(), which holds them weakly, so the cache never keeps one alive.
 */
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "common/hasher.h"
#include "common/numbers.h"

namespace qs {

// The default font gives "normal normal 40px Times New Roman". The shorthand needs the size right
// before the family.
std::string FontSpec::css() const {
  std::string out = style;
  out += ' ';
  out += weight;
  out += ' ';
  appendNumberText(out, size);
  out += "px ";
  out += family;
  return out;
}

std::vector<uint32_t> Platform::graphemeLengths(std::string_view text) {
  std::vector<uint32_t> out;
  size_t total = 0;
  for (const std::string& g : graphemes(text)) {
    out.push_back(static_cast<uint32_t>(g.size()));
    total += g.size();
  }
  // Pieces that do not add up to the text cannot be placed in it: one
  // grapheme per byte sequence of a character instead.
  if (total != text.size()) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      // The lead byte tells the length: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4.
      // Cutting it to the bytes left keeps the sum equal to the text's size even when the last
      // character is incomplete.
      const size_t n = std::min<size_t>(c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4, text.size() - i);
      out.push_back(static_cast<uint32_t>(n));
      i += n;
    }
  }
  return out;
}

std::vector<double> Platform::measureGraphemes(const FontSpec& font, const std::vector<std::string_view>& graphemes) {
  std::vector<double> out;
  out.reserve(graphemes.size());
  for (std::string_view g : graphemes) out.push_back(measureText(font, g));
  return out;
}

namespace {

// Guards the index into the 128-entry array. The cast matters where char is signed, as bytes from
// 0x80 up would be negative and pass the test.
bool isAsciiCharacter(std::string_view g) { return g.size() == 1 && static_cast<unsigned char>(g[0]) < 0x80; }

}  // namespace

// A grapheme that is noted but not yet measured gives -2, also negative, so callers should test
// the sign and not one value.
double Platform::GraphemeAdvances::find(std::string_view g) const {
  if (isAsciiCharacter(g)) return ascii_[static_cast<unsigned char>(g[0])];
  const auto it = other_.find(std::string(g));
  return it == other_.end() ? kUnknown : it->second;
}

// Answers true once per grapheme, so "aab" yields a and b for the list to measure. After a true
// the grapheme must go through measureAsked(), or it stays noted and is not offered again.
bool Platform::GraphemeAdvances::ask(std::string_view g) {
  if (isAsciiCharacter(g)) {
    double& slot = ascii_[static_cast<unsigned char>(g[0])];
    if (slot != kUnknown) return false;
    slot = kAsked;
    return true;
  }
  const auto it = other_.find(std::string(g));
  if (it != other_.end()) return false;
  other_.emplace(std::string(g), kAsked);
  return true;
}

void Platform::GraphemeAdvances::set(std::string_view g, double advance) {
  if (isAsciiCharacter(g)) {
    ascii_[static_cast<unsigned char>(g[0])] = advance;
  } else {
    other_[std::string(g)] = advance;
  }
}

Platform::GraphemeAdvances& Platform::advancesOf(const std::string& css) {
  // A bound on what is kept: far more than the graphemes of any one
  // drawing's fonts; beyond it the measures start afresh.
  constexpr size_t kMostKept = 200000;
  // Cleared before the look-up, so the returned table is a live one, while tables handed out
  // earlier are gone. As measureAsked() does not check the bound, a batch may overshoot it but
  // never loses the table it is filling.
  if (advanceCount_ > kMostKept) {
    advances_.clear();
    advanceCount_ = 0;
  }
  return advances_[css];
}

void Platform::measureAsked(const FontSpec& font, GraphemeAdvances& table, const std::vector<std::string_view>& asked) {
  if (asked.empty()) return;
  const std::vector<double> measured = measureGraphemes(font, asked);
  for (size_t k = 0; k < asked.size(); ++k) {
    // A measure that is no width counts as none.
    const double w = k < measured.size() && measured[k] >= 0 && measured[k] < 1e300 ? measured[k] : 0;
    table.set(asked[k], w);
    ++advanceCount_;
  }
}

bool isPictureDataUrl(std::string_view url) {
  static constexpr std::array<std::string_view, 7> kTypes = {
      "image/png", "image/jpeg", "image/jpg", "image/gif", "image/webp", "image/svg+xml", "image/avif",
  };
  constexpr std::string_view kScheme = "data:";
  if (url.size() < kScheme.size()) return false;
  auto lowerEquals = [](std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
    }
    return true;
  };
  if (!lowerEquals(url.substr(0, kScheme.size()), kScheme)) return false;
  const std::string_view rest = url.substr(kScheme.size());
  // The media type ends at the first parameter or at the data: "DATA:image/PNG;base64,..." passes,
  // while "data:image/png" with neither sign is refused.
  const size_t end = rest.find_first_of(";,");
  if (end == std::string_view::npos) return false;
  const std::string_view mediaType = rest.substr(0, end);
  for (std::string_view t : kTypes) {
    if (lowerEquals(mediaType, t)) return true;
  }
  return false;
}

}  // namespace qs

namespace qs {

bool AlphaMask::anyVisible(double x0, double y0, double x1, double y1) const {
  // A mask with no usable grid hides nothing. The size check also keeps the index below within the
  // cells.
  if (columns <= 0 || rows <= 0 || cells.size() < static_cast<size_t>(columns) * static_cast<size_t>(rows)) return true;
  if (x1 < 0 || y1 < 0 || x0 > 1 || y0 > 1) return false;
  // With 4 columns, 0.5 falls in cell 2, while 1 gives 4 and is clamped to 3; without the clamp
  // the right edge would read into the next row.
  auto cell = [](double f, int n) { return std::clamp(static_cast<int>(std::floor(f * n)), 0, n - 1); };
  const int c0 = cell(x0, columns), c1 = cell(x1, columns);
  const int r0 = cell(y0, rows), r1 = cell(y1, rows);
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) {
      if (cells[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)]) return true;
    }
  }
  return false;
}

Platform::SharedKey Platform::sharedKey(std::string_view dataUrl) {
  Hasher h;
  h.addText(dataUrl);
  const Hash128 d = h.digest();
  return {d.lo, d.hi};
}

std::shared_ptr<PictureRef> Platform::sharedPicture(std::string_view dataUrl) {
  auto it = shared_.find(sharedKey(dataUrl));
  if (it == shared_.end()) return nullptr;
  // Locking tests and takes hold in one step. An expired entry is dropped and nullptr returned, as
  // if the picture had never been recorded.
  auto held = it->second.lock();
  if (!held) shared_.erase(it);
  return held;
}

void Platform::keepShared(std::string_view dataUrl, const std::shared_ptr<PictureRef>& picture) {
  if (!picture) return;
  // Pictures no element holds any more are forgotten as new ones come.
  for (auto it = shared_.begin(); it != shared_.end();) {
    // Erasing invalidates the iterator, so the loop goes on from the one erase() returns.
    it = it->second.expired() ? shared_.erase(it) : std::next(it);
  }
  shared_[sharedKey(dataUrl)] = picture;
}

}  // namespace qs
