// Colour texts as the 2-D canvas reads them: hex, rgb()/rgba(),
// hsl()/hsla(), the named colours and "transparent". The exports write
// only colours that read here, in a form of their own, so no text of a
// drawing reaches an exported file as a colour unchecked.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qs {

struct Rgba {
  int r = 0, g = 0, b = 0;  // 0..255
  double a = 1;             // 0..1
};

// Nothing for a text that is no colour.
std::optional<Rgba> parseColour(std::string_view text);

// "#rrggbb" of the colour's red, green and blue.
std::string hexOf(const Rgba& c);

// The colour that prints on white paper: pale neutral ink (alpha above 0,
// red, green and blue each above 165 and spread below 45) becomes
// "#24242b"; every other text, the empty text and "transparent" stay.
std::string printableColour(std::string_view text);

}  // namespace qs
