#include "canvas/text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "canvas/display_list.h"
#include "common/numbers.h"

namespace qs {

namespace {

constexpr double kLineBoxFactor = 1.13;

// Code points, for when no platform splits graphemes.
std::vector<std::string> splitCodePoints(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    n = std::min(n, s.size() - i);
    out.emplace_back(s.substr(i, n));
    i += n;
  }
  return out;
}

std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (;;) {
    const size_t nl = s.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(s.substr(start));
      break;
    }
    size_t end = nl;
    if (end > start && s[end - 1] == '\r') --end;
    lines.push_back(s.substr(start, end - start));
    start = nl + 1;
  }
  return lines;
}

std::string weightText(const Json& w) {
  if (w.isString()) return w.asString();
  if (w.isNumber()) return numberText(w.asNumber());
  return "normal";
}

bool isSpace(const std::string& g) { return g == " " || g == "\t"; }

}  // namespace

bool sameTextStyle(const Json& a, const Json& b) {
  static constexpr std::array<std::string_view, 14> kKeys = {
      "fill",       "stroke",          "strokeWidth",         "fontSize",
      "fontFamily", "fontWeight",      "fontStyle",           "textDecorationThickness",
      "textDecorationColor", "textBackgroundColor", "deltaY", "overline",
      "underline",  "linethrough",
  };
  for (std::string_view k : kKeys) {
    const Json* x = a.find(k);
    const Json* y = b.find(k);
    if (!x && !y) continue;
    if (!x || !y || !(*x == *y)) return false;
  }
  return true;
}

const Json* Text::styleAt(size_t i) const {
  const Json* found = nullptr;
  for (const auto& run : styles) {
    if (i >= run.start && i < run.end) found = &run.style;
  }
  return found;
}

FontSpec Text::fontFor(const Json* style) const {
  FontSpec f;
  f.size = fontSize;
  f.family = fontFamily;
  f.weight = weightText(fontWeight);
  f.style = fontStyle;
  if (style) {
    if (const Json* v = style->find("fontSize"); v && v->isNumber() && std::isfinite(v->asNumber())) f.size = v->asNumber();
    if (const Json* v = style->find("fontFamily"); v && v->isString()) f.family = v->asString();
    if (const Json* v = style->find("fontWeight"); v && (v->isString() || v->isNumber())) f.weight = weightText(*v);
    if (const Json* v = style->find("fontStyle"); v && v->isString()) f.style = v->asString();
  }
  return f;
}

void Text::layout(Platform* platform) {
  auto graphemesOf = [&](std::string_view s) {
    return platform ? platform->graphemes(s) : splitCodePoints(s);
  };
  const std::vector<std::string_view> hardLines = splitLines(text);

  // Styles given line by line become runs now that the graphemes are known.
  std::vector<std::vector<std::string>> lineGraphemes;
  lineGraphemes.reserve(hardLines.size());
  for (std::string_view line : hardLines) lineGraphemes.push_back(graphemesOf(line));
  if (pendingLineStyles_.isObject()) {
    size_t offset = 0;
    for (size_t li = 0; li < lineGraphemes.size(); ++li) {
      if (const Json* line = pendingLineStyles_.find(std::to_string(li)); line && line->isObject()) {
        for (const auto& [key, style] : line->asObject()) {
          const auto idx = parseNumberText(key);
          if (!idx || *idx < 0 || *idx != std::floor(*idx) || !style.isObject()) continue;
          if (!(*idx < static_cast<double>(lineGraphemes[li].size()))) continue;
          const auto gi = static_cast<size_t>(*idx);
          styles.push_back({offset + gi, offset + gi + 1, style});
        }
      }
      offset += lineGraphemes[li].size();
    }
    pendingLineStyles_ = Json();
  }

  lines_.clear();
  size_t index = 0;
  double widest = 0;
  double widestWord = 0;
  const double boxWidth = width;
  for (const auto& graphemes : lineGraphemes) {
    std::vector<Glyph> glyphs;
    glyphs.reserve(graphemes.size());
    for (const auto& g : graphemes) {
      const Json* style = styleAt(index);
      const FontSpec font = fontFor(style);
      Glyph glyph;
      glyph.text = g;
      glyph.fontSize = font.size;
      glyph.index = index++;
      glyph.advance = (platform ? platform->measureText(font, g) : font.size * 0.5) + charSpacing / 1000 * font.size;
      glyphs.push_back(std::move(glyph));
    }
    // Break the hard line into laid lines.
    std::vector<std::vector<Glyph>> pieces;
    if (!wraps()) {
      pieces.push_back(std::move(glyphs));
    } else {
      // Words: runs of non-space graphemes with the spaces after them.
      std::vector<std::vector<Glyph>> words;
      for (auto& glyph : glyphs) {
        const bool space = isSpace(glyph.text);
        if (words.empty() || splitsByGrapheme() || (!space && !words.back().empty() && isSpace(words.back().back().text))) {
          words.emplace_back();
        }
        words.back().push_back(std::move(glyph));
      }
      std::vector<Glyph> current;
      double currentWidth = 0;
      for (auto& word : words) {
        double wordWidth = 0;
        double inkWidth = 0;  // without trailing spaces
        for (const auto& g : word) {
          wordWidth += g.advance;
          if (!isSpace(g.text)) inkWidth = wordWidth;
        }
        widestWord = std::max(widestWord, inkWidth);
        if (!current.empty() && currentWidth + inkWidth > boxWidth) {
          pieces.push_back(std::move(current));
          current.clear();
          currentWidth = 0;
        }
        currentWidth += wordWidth;
        for (auto& g : word) current.push_back(std::move(g));
      }
      pieces.push_back(std::move(current));
    }
    for (auto& piece : pieces) {
      LaidLine line;
      double largest = 0;
      for (const auto& g : piece) {
        line.width += g.advance;
        largest = std::max(largest, g.fontSize);
      }
      // Trailing spaces of a wrapped line take no room.
      if (wraps()) {
        for (auto it = piece.rbegin(); it != piece.rend() && isSpace(it->text); ++it) line.width -= it->advance;
      }
      if (piece.empty()) largest = fontSize;
      line.height = kLineBoxFactor * largest;
      line.glyphs = std::move(piece);
      widest = std::max(widest, line.width);
      lines_.push_back(std::move(line));
    }
  }
  graphemeCount_ = index;

  double total = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    total += i + 1 < lines_.size() ? lines_[i].height * lineHeight : lines_[i].height;
  }
  height = total;
  if (!wraps()) {
    width = widest;
  } else if (widestWord > width) {
    // The box grows to its widest word and the lines are broken again.
    width = widestWord;
    layout(platform);
  }
}

std::vector<TextStyleRun> Text::normalizedStyles() const {
  std::vector<TextStyleRun> out;
  if (styles.empty()) return out;
  for (size_t i = 0; i < graphemeCount_; ++i) {
    const Json* s = styleAt(i);
    if (!s) continue;
    if (!out.empty() && out.back().end == i && sameTextStyle(out.back().style, *s)) {
      out.back().end = i + 1;
    } else {
      out.push_back({i, i + 1, *s});
    }
  }
  return out;
}

void Text::writeLeadKeys(JsonWriter& w) const {
  w.field("fontSize", fontSize);
  w.field("fontWeight", fontWeight);
  w.field("fontFamily", fontFamily);
  w.field("fontStyle", fontStyle);
  w.field("lineHeight", lineHeight);
  w.field("text", text);
  w.field("charSpacing", charSpacing);
  w.field("textAlign", textAlign);
  w.key("styles");
  w.beginArray();
  for (const auto& run : normalizedStyles()) {
    w.beginObject();
    w.field("start", static_cast<double>(run.start));
    w.field("end", static_cast<double>(run.end));
    w.field("style", run.style);
    w.endObject();
  }
  w.endArray();
  w.field("pathStartOffset", pathStartOffset);
  w.field("pathSide", pathSide);
  w.field("pathAlign", pathAlign);
  w.field("underline", underline);
  w.field("overline", overline);
  w.field("linethrough", linethrough);
  w.field("textBackgroundColor", textBackgroundColor);
  w.field("direction", direction);
  w.field("textDecorationThickness", textDecorationThickness);
}

bool Text::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  if (key == "fontSize") return ctx.number(key, value, fontSize), true;
  if (key == "fontWeight") {
    if (value.isString() || (value.isNumber() && std::isfinite(value.asNumber()))) {
      fontWeight = value;
    } else if (!value.isNull()) {
      ctx.note("fontWeight is neither a text nor a number");
    }
    return true;
  }
  if (key == "fontFamily") return ctx.text(key, value, fontFamily), true;
  if (key == "fontStyle") return ctx.text(key, value, fontStyle), true;
  if (key == "lineHeight") return ctx.number(key, value, lineHeight), true;
  if (key == "text") {
    hadText_ = ctx.text(key, value, text);
    return true;
  }
  if (key == "charSpacing") return ctx.number(key, value, charSpacing), true;
  if (key == "textAlign") return ctx.text(key, value, textAlign), true;
  if (key == "styles") {
    styles.clear();
    pendingLineStyles_ = Json();
    if (value.isArray()) {
      size_t skipped = 0;
      for (Json& run : value.asArray()) {
        const Json* s = run.find("start");
        const Json* e = run.find("end");
        Json* st = run.find("style");
        if (!s || !e || !st || !s->isNumber() || !e->isNumber() || !st->isObject() || !(s->asNumber() >= 0) ||
            !(e->asNumber() > s->asNumber()) || !std::isfinite(e->asNumber())) {
          ++skipped;
          continue;
        }
        const auto start = static_cast<size_t>(std::min(s->asNumber(), 1e15));
        const auto end = static_cast<size_t>(std::min(e->asNumber(), 1e15));
        styles.push_back({start, end, *st});
      }
      if (skipped) ctx.note("styles: " + std::to_string(skipped) + " runs are malformed and were left out");
    } else if (value.isObject()) {
      pendingLineStyles_ = value;
    } else if (!value.isNull()) {
      ctx.note("styles is neither a list of runs nor a map of lines");
    }
    return true;
  }
  if (key == "pathStartOffset") return ctx.number(key, value, pathStartOffset), true;
  if (key == "pathSide") return ctx.text(key, value, pathSide), true;
  if (key == "pathAlign") return ctx.text(key, value, pathAlign), true;
  if (key == "underline") return ctx.flag(key, value, underline), true;
  if (key == "overline") return ctx.flag(key, value, overline), true;
  if (key == "linethrough") return ctx.flag(key, value, linethrough), true;
  if (key == "textBackgroundColor") return ctx.text(key, value, textBackgroundColor), true;
  if (key == "direction") return ctx.text(key, value, direction), true;
  if (key == "textDecorationThickness") return ctx.number(key, value, textDecorationThickness), true;
  // Texts never lie on a path, so a path of a text is not kept.
  if (key == "path") return true;
  return false;
}

void Text::finishRevive(ReviveContext& ctx) {
  if (!hadText_) {
    ctx.failRecord("a text record has no text");
    return;
  }
  layout(ctx.platform());
}

void Text::renderOwn(DisplayList& out) const {
  const bool ink = fill.kind == Paint::Kind::Text && fill.paints();
  const std::string_view colour = ink ? std::string_view(fill.text) : std::string_view();
  const FontSpec base = fontFor(nullptr);
  const std::string baseFont = base.css();
  double y = -height / 2;
  for (size_t li = 0; li < lines_.size(); ++li) {
    const LaidLine& line = lines_[li];
    double x = -width / 2;
    if (textAlign == "center") x = -line.width / 2;
    if (textAlign == "right") x = width / 2 - line.width;
    if (!textBackgroundColor.empty() && line.width > 0) out.fillRect(x, y, line.width, line.height, textBackgroundColor);
    const double baseline = y + line.height * 0.8;
    if (ink) {
      if (styles.empty()) {
        std::string joined;
        for (const auto& g : line.glyphs) joined += g.text;
        if (!joined.empty()) out.fillText(joined, baseFont, x, baseline, colour, 0);
      } else {
        double gx = x;
        for (const auto& g : line.glyphs) {
          const Json* style = styleAt(g.index);
          std::string_view glyphColour = colour;
          double dy = 0;
          if (style) {
            if (const Json* f = style->find("fill"); f && f->isString()) glyphColour = f->asString();
            if (const Json* d = style->find("deltaY"); d && d->isNumber() && std::isfinite(d->asNumber())) dy = d->asNumber();
          }
          if (!isSpace(g.text)) out.fillText(g.text, fontFor(style).css(), gx, baseline + dy, glyphColour, 0);
          gx += g.advance;
        }
      }
    }
    y += li + 1 < lines_.size() ? line.height * lineHeight : line.height;
  }
}

void Textbox::writeLeadKeys(JsonWriter& w) const {
  Text::writeLeadKeys(w);
  w.field("minWidth", minWidth);
  w.field("splitByGrapheme", splitByGrapheme);
}

bool Textbox::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  if (key == "minWidth") return ctx.number(key, value, minWidth), true;
  if (key == "splitByGrapheme") return ctx.flag(key, value, splitByGrapheme), true;
  return Text::readOwnKey(key, value, ctx);
}

}  // namespace qs
