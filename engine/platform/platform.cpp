#include "platform/platform.h"

#include <array>
#include <cctype>

#include "common/numbers.h"

namespace qs {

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
  const size_t end = rest.find_first_of(";,");
  if (end == std::string_view::npos) return false;
  const std::string_view mediaType = rest.substr(0, end);
  for (std::string_view t : kTypes) {
    if (lowerEquals(mediaType, t)) return true;
  }
  return false;
}

}  // namespace qs
