// Text for XML documents (SVG, the presentation parts): escaping for
// element content and attribute values, and the numbers the writers put in
// attributes.
#pragma once

#include <string>
#include <string_view>

namespace qs {

// Appends `text` escaped for XML: & < > " ' as entities; control
// characters other than tab, line feed and carriage return (and, in an
// attribute, those three too) become a blank; bytes that are no UTF-8,
// encoded surrogates and the non-characters U+FFFE and U+FFFF become
// U+FFFD. The result is always well-formed XML character data.
void appendXmlEscaped(std::string& out, std::string_view text, bool attribute);
inline std::string xmlEscaped(std::string_view text, bool attribute = true) {
  std::string out;
  appendXmlEscaped(out, text, attribute);
  return out;
}

// A finite number rounded to `decimals` (at most 9) in its shortest text;
// a value that is no finite number is written as 0.
void appendRounded(std::string& out, double x, int decimals);

}  // namespace qs

namespace qs {

// Appends `text` as one line of plain text: line breaks and other control
// characters become blanks, bytes that are no UTF-8 (and encoded
// surrogates) become U+FFFD.
void appendOneLine(std::string& out, std::string_view text);

}  // namespace qs
