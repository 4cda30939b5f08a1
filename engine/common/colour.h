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

// Neutral ink: a colour that shows (alpha above 0) whose red, green and
// blue lie within 45 of each other, and are each above 165 (pale: whites
// and light greys) or each below 90 (dark: blacks and dark greys).
bool isPaleNeutral(const Rgba& c);
bool isDarkNeutral(const Rgba& c);

// The colour that prints on white paper: pale neutral ink becomes
// "#24242b"; every other text, the empty text and "transparent" stay.
std::string printableColour(std::string_view text);

// The relative luminance of red, green and blue (0 black to 1 white), and
// the contrast ratio of two colours (1 to 21), as the web's accessibility
// guidelines define them.
double relativeLuminance(const Rgba& c);
double contrastRatio(const Rgba& a, const Rgba& b);

}  // namespace qs
