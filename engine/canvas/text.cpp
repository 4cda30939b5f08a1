/*
 * Turns a string with style runs into measured glyphs and lines, and draws them with an optional
 * box behind. The layout splits the text into graphemes, gives each its run and advance, and has
 * breakLines group them into lines, from which the height and, without wrapping, the width follow.
 * Drawing and style writing read what the last layout left in glyphs_, lines_ and graphemeCount_,
 * so a change of text or styles needs a new layout first. A record is read key by key and laid out
 * once, in finishRevive.
 */
#include "canvas/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "canvas/display_list.h"
#include "canvas/record_fields.h"
#include "common/numbers.h"
#include "common/path_data.h"
#include "ink/diagram_outlines.h"

namespace qs {

namespace {

// The height of a line as a share of its largest font size: size 40 gives 45.2.
constexpr double kLineBoxFactor = 1.13;

// Code points, for when no platform splits graphemes.
std::vector<uint32_t> codePointLengths(std::string_view s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text is shortened to the bytes left, so the lengths add
    // up to exactly s.size().
    n = std::min(n, s.size() - i);
    out.push_back(static_cast<uint32_t>(n));
    i += n;
  }
  return out;
}

std::string weightText(const Json& w) {
  if (w.isString()) return w.asString();
  if (w.isNumber()) return numberText(w.asNumber());
  return "normal";
}

bool isSpace(std::string_view g) { return g == " " || g == "\t"; }

// The smallest number of 4 decimals (as the writer rounds) that is not
// below x: a box that grows to its widest word takes this width, so that
// the width written breaks the lines as they were broken.
double atLeastIn4Decimals(double x) {
  double r = roundTo4(x);
  // Rounding to the nearest can fall below x: 10.00004 becomes 10, and the added step makes it
  // 10.0001. Where a double is too coarse for the step, x itself is returned.
  if (r < x) r = roundTo4(r + 0.0001);
  return r < x ? x : r;
}

}  // namespace

// Fields fall back one by one: a missing key or a value of the wrong type leaves the default of
// TextBoxLook. Only a record that is missing or no object gives no box.
std::optional<TextBoxLook> readTextBox(const Json* record) {
  if (!record || !record->isObject()) return std::nullopt;
  TextBoxLook b;
  auto flag = [&](std::string_view k, bool& out) {
    if (const Json* v = record->find(k); v && v->isBool()) out = v->asBool();
  };
  auto text = [&](std::string_view k, std::string& out) {
    if (const Json* v = record->find(k); v && v->isString()) out = v->asString();
  };
  flag("frame", b.frame);
  flag("mask", b.mask);
  text("maskColor", b.maskColor);
  text("shape", b.shape);
  text("color", b.color);
  if (const Json* v = record->find("weight"); v && v->isNumber() && std::isfinite(v->asNumber())) {
    b.weight = std::clamp(v->asNumber(), 0.0, 1000.0);
  }
  if (const Json* v = record->find("dash"); v && v->isArray()) {
    for (const Json& d : v->asArray()) {
      // A bad entry becomes 0 instead of being dropped, so that the dashes and gaps after it keep
      // their places.
      const double x = d.isNumber() && std::isfinite(d.asNumber()) ? d.asNumber() : 0;
      b.dash.push_back(std::clamp(x, 0.0, 1e6));
    }
    // A pattern of nothing but gaps of 0 draws nothing: solid instead.
    if (std::all_of(b.dash.begin(), b.dash.end(), [](double x) { return x == 0; })) b.dash.clear();
  }
  return b;
}

// This is the padding of one side, so callers add it twice: a text 100 wide in an oval gets a box
// 164 wide.
Point textBoxPadding(std::string_view shape) {
  if (shape == "cloud" || shape == "oval") return {32, 20};
  return {10, 10};
}

// Only the keys listed here are compared, so styles that differ in some other key count as the
// same. A key present on one side alone makes them differ.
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

// Gives each grapheme the index of the last run covering it, or -1. Runs [0, 4) and [2, 6) over 6
// graphemes give 0 0 1 1 1 1.
std::vector<int32_t> Text::styleIndices(size_t count) const {
  std::vector<int32_t> out(count, -1);
  if (styles.empty() || count == 0) return out;
  // The runs from the last to the first, each taking the graphemes no
  // later run took; `next` skips over the ones taken (with path halving),
  // so every grapheme is visited a bounded number of times however the
  // runs overlap.
  std::vector<size_t> next(count + 1);
  // A grapheme is free while next[i] == i. The extra slot at count is never taken, so each search
  // ends there at the latest.
  for (size_t i = 0; i <= count; ++i) next[i] = i;
  auto free = [&](size_t i) {
    while (next[i] != i) {
      next[i] = next[next[i]];
      i = next[i];
    }
    return i;
  };
  for (size_t r = styles.size(); r-- > 0;) {
    // Runs may reach past the text; cutting both ends to count leaves a run wholly outside it
    // empty.
    const size_t from = std::min(styles[r].start, count);
    const size_t to = std::min(styles[r].end, count);
    for (size_t i = free(from); i < to; i = free(i)) {
      out[i] = static_cast<int32_t>(std::min<size_t>(r, INT32_MAX));
      // Links the taken grapheme to its right neighbour. In the example above, once run 1 holds 2
      // to 5 and run 0 has taken 0 and 1, the search lands on 6 and the loop ends.
      next[i] = i + 1;
    }
  }
  return out;
}

// Starts from the element's font and lets the style replace each part on its own; a null style
// gives the element's font unchanged.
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

// The look is parsed anew on each call and returned as a copy, so a view into it must not outlive
// that copy.
std::optional<TextBoxLook> Text::activeBox() const {
  if (!boxBehaviour) return std::nullopt;
  auto box = readTextBox(props.get(SceneProp::qsTextBox));
  if (!box || !box->active()) return std::nullopt;
  return box;
}

// Builds the outline as path text with the origin at the box's top left corner, whereas
// renderBackground draws around (0, 0). The width and height must come from a finished layout.
TextBoxOutline Text::boxOutline() const {
  const auto box = readTextBox(props.get(SceneProp::qsTextBox));
  const Point p = textBoxPadding(box ? std::string_view(box->shape) : std::string_view());
  TextBoxOutline o;
  o.w = width + 2 * p.x;
  o.h = height + 2 * p.y;
  const std::string w = numberText(o.w), h = numberText(o.h);
  if (box && box->shape == "cloud") {
    // These arguments have to match those in renderBackground, or the two clouds could differ.
    o.d = cloudPath(o.w, o.h, 0, 17.0, "cloud");
  } else if (box && box->shape == "oval") {
    const std::string a = numberText(o.w / 2), c = numberText(o.h / 2);
    // Two half ellipses, from the leftmost point to the rightmost and back. A single arc would not
    // do, because an arc that ends where it starts draws nothing.
    o.d = "M 0 " + c + " A " + a + " " + c + " 0 1 0 " + w + " " + c + " A " + a + " " + c + " 0 1 0 0 " + c + " Z";
  } else {
    o.d = "M 0 0 H " + w + " V " + h + " H 0 Z";
  }
  return o;
}

// The total added to the width and height: padding on both sides, plus half the frame's weight on
// each side. An oval of weight 4 gives 68 and 44.
Point Text::outerPad() const {
  const auto box = activeBox();
  if (!box) return {0, 0};
  const Point p = textBoxPadding(box->shape);
  return {2 * p.x + box->weight, 2 * p.y + box->weight};
}

void Text::renderBackground(DisplayList& out) const {
  // A record, active or not, takes the place of the plain background.
  if (boxBehaviour && props.has(SceneProp::qsTextBox)) {
    const auto box = activeBox();
    if (!box) return;
    const Point p = textBoxPadding(box->shape);
    const double w = width + 2 * p.x, h = height + 2 * p.y;
    // Cloud points count from the box's top left corner, so each is shifted by this corner into
    // the centred plane.
    const double x0 = -w / 2, y0 = -h / 2;
    out.textBoxBegin(boxOutline().d, w, h, box->weight);
    out.beginPath();
    if (box->shape == "oval") {
      out.ellipse(0, 0, w / 2, h / 2, 0, 2 * M_PI, false);
      out.closePath();
    } else if (box->shape == "cloud") {
      for (const PathCommand& c : cloudCommands(w, h, 0, 17.0, "cloud")) {
        switch (c.op) {
          case 'M': out.moveTo(x0 + c[0], y0 + c[1]); break;
          case 'L': out.lineTo(x0 + c[0], y0 + c[1]); break;
          case 'C': out.curveTo(x0 + c[0], y0 + c[1], x0 + c[2], y0 + c[3], x0 + c[4], y0 + c[5]); break;
          case 'Q': out.quadTo(x0 + c[0], y0 + c[1], x0 + c[2], y0 + c[3]); break;
          default: out.closePath(); break;
        }
      }
    } else {
      out.moveTo(x0, y0);
      out.lineTo(x0 + w, y0);
      out.lineTo(x0 + w, y0 + h);
      out.lineTo(x0, y0 + h);
      out.closePath();
    }
    // The mask goes first; filled after the frame, it would cover the inner half of the frame's
    // line.
    if (box->mask) out.fillColour(out.inkRule().surface(box->maskColor), false);
    if (box->frame && box->weight > 0) {
      DisplayList::StrokeStyle st;
      st.colour = out.ink(box->color);
      st.width = box->weight;
      // The stroke style only borrows the dashes, so box has to outlive the stroke call.
      st.dashes = box->dash.empty() ? nullptr : &box->dash;
      out.stroke(st);
    }
    // Ends what textBoxBegin opened. The return for an inactive box comes before that call, so the
    // two stay paired.
    out.textBoxEnd();
    return;
  }
  CanvasObject::renderBackground(out);
}

bool Text::glyphsOnLight(const DisplayList& out) const {
  // The text's own mask or background, when it covers what lies under it.
  // The box is a copy made for this call: its colour is kept by value.
  std::string own;
  if (boxBehaviour && props.has(SceneProp::qsTextBox)) {
    if (const auto box = activeBox(); box && box->mask) own = box->maskColor;
  } else {
    own = backgroundColor;
  }
  if (!own.empty()) {
    // A colour may give no answer to whether it is light; then the surface below decides.
    if (const auto light = InkRule::lightSurface(out.inkRule().surface(own))) return *light;
  }
  return out.surfaceLight();
}

std::string_view Text::glyphText(const Glyph& g) const {
  // Glyphs hold byte positions, so after a change of text without a new layout they can point past
  // its end; those give an empty view. The sum is made in size_t because it could wrap in 32 bits.
  if (static_cast<size_t>(g.start) + g.length > text.size()) return {};
  return std::string_view(text).substr(g.start, g.length);
}

// Rebuilds the glyphs, lines and size. The order of the steps is fixed: line styles need the hard
// line ends, fonts need each glyph's run, advances need the fonts, and line breaking needs the
// advances.
void Text::layout(Platform* platform) {
  const std::string_view all = text;
  // The whole text in one piece; line breaks ("\n", "\r\n") are taken out
  // and their places noted as the ends of hard lines.
  const std::vector<uint32_t> lengths = platform ? platform->graphemeLengths(all) : codePointLengths(all);
  glyphs_.clear();
  glyphs_.reserve(lengths.size());
  std::vector<size_t> hardEnds;
  size_t at = 0;
  const char* const bytes = all.data();
  // Both the loop and the min below guard against lengths that do not add up to the size of the
  // text.
  for (size_t k = 0; k < lengths.size() && at < all.size(); ++k) {
    const size_t n = std::min<size_t>(lengths[k], all.size() - at);
    const char first = bytes[at];
    if ((n == 1 && first == '\n') || (n == 2 && first == '\r' && bytes[at + 1] == '\n')) {
      // Ends are counted in glyphs, not bytes, and breaks are no glyphs: "ab\ncd" gives 2 here and
      // 4 after the loop.
      hardEnds.push_back(glyphs_.size());
    } else if (n == 1 && first == '\r' && at + 1 < all.size() && bytes[at + 1] == '\n' && k + 1 < lengths.size() && lengths[k + 1] == 1) {
      // A carriage return before a line feed goes with the line break.
    } else if (n > 0) {
      glyphs_.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(n), 0, -1});
    }
    at += n;
  }
  // The last line has no break of its own. For an empty text this is the only end, so it still
  // gets one line and with it a height.
  hardEnds.push_back(glyphs_.size());
  const size_t count = glyphs_.size();
  hardLineCounts_.clear();
  // The ends 2, 2, 4 of "ab\n\ncd" give the counts 2, 0, 2.
  for (size_t li = 0; li < hardEnds.size(); ++li) hardLineCounts_.push_back(hardEnds[li] - (li ? hardEnds[li - 1] : 0));

  // Styles given line by line become runs now that the graphemes are known.
  if (pendingLineStyles_.isObject()) {
    size_t lineStart = 0;
    for (size_t li = 0; li < hardEnds.size(); ++li) {
      const size_t lineCount = hardEnds[li] - lineStart;
      if (const Json* line = pendingLineStyles_.find(std::to_string(li)); line && line->isObject()) {
        for (const auto& [key, style] : line->asObject()) {
          const auto idx = parseNumberText(key);
          if (!idx || *idx < 0 || *idx != std::floor(*idx) || !style.isObject()) continue;
          // Compared as doubles before the cast, since casting a double too large for size_t is
          // undefined.
          if (!(*idx < static_cast<double>(lineCount))) continue;
          const auto gi = static_cast<size_t>(*idx);
          styles.push_back({lineStart + gi, lineStart + gi + 1, style});
        }
      }
      lineStart = hardEnds[li];
    }
    // Cleared once converted; otherwise the next layout would add the same runs again.
    pendingLineStyles_ = Json();
  }

  // The font of each run that is used, then the advances font by font:
  // the graphemes a font has not measured before in one call, then each
  // glyph's advance from what the font has measured.
  if (!styles.empty()) {
    const std::vector<int32_t> runOf = styleIndices(count);
    for (size_t i = 0; i < count; ++i) glyphs_[i].style = runOf[i];
  }
  struct RunFont {
    FontSpec font;
    std::string css;
  };
  std::vector<RunFont> fonts;
  // The font of each run, by run index + 1 (0 for no run).
  std::vector<int32_t> fontOfRun(styles.size() + 1, -1);
  // A run whose only difference is its font size (as hand lettering gives
  // every glyph) is measured in the element's size and scaled: advances
  // grow with the size, and the glyphs measured once serve every size.
  std::vector<double> scaleOfRun(styles.size() + 1, 1.0);
  std::vector<double> ownSizeOfRun(styles.size() + 1, fontSize);
  {
    std::unordered_map<std::string, int32_t> byCss;
    for (size_t i = 0; i < count; ++i) {
      const auto run = static_cast<size_t>(glyphs_[i].style + 1);
      int32_t& f = fontOfRun[run];
      if (f >= 0) continue;
      FontSpec font = fontFor(styleOf(glyphs_[i].style));
      ownSizeOfRun[run] = font.size;
      // With an element of size 20, a run of size 30 gets the scale 1.5, and an advance of 11
      // measured at 20 counts as 16.5. The checks keep the division away from zero and from sizes
      // that are not finite.
      if (font.size != fontSize && font.size > 0 && fontSize > 0 && std::isfinite(fontSize)) {
        scaleOfRun[run] = font.size / fontSize;
        font.size = fontSize;
      }
      std::string css = font.css();
      // Runs that come out with the same font share one entry. As the size was set back above,
      // this also joins runs that differ only in size.
      auto [it, added] = byCss.emplace(css, static_cast<int32_t>(fonts.size()));
      if (added) fonts.push_back({std::move(font), std::move(css)});
      f = it->second;
    }
  }
  auto fontIndex = [&](const Glyph& g) { return static_cast<size_t>(fontOfRun[static_cast<size_t>(g.style + 1)]); };
  // The glyphs in the order of their fonts (a counting sort), unless there
  // is only the one.
  std::vector<uint32_t> byFont;
  std::vector<size_t> fontStart(fonts.size() + 1, 0);
  if (fonts.size() > 1) {
    // Counts go in one slot higher, so that the running sum turns them into starts: 3 glyphs of
    // the first font and 2 of the second give 0, 3, 5.
    for (const Glyph& g : glyphs_) ++fontStart[fontIndex(g) + 1];
    for (size_t fi = 0; fi < fonts.size(); ++fi) fontStart[fi + 1] += fontStart[fi];
    byFont.resize(count);
    // The places move on as glyphs are dropped in, so they are a copy: fontStart is still needed
    // for the ranges below.
    std::vector<size_t> slot(fontStart.begin(), fontStart.end() - 1);
    for (size_t i = 0; i < count; ++i) byFont[slot[fontIndex(glyphs_[i])]++] = static_cast<uint32_t>(i);
  } else if (!fonts.empty()) {
    // With one font the glyphs stay where they are and the range covers them all. Without glyphs
    // there is no font and nothing to measure.
    fontStart[1] = count;
  }
  auto glyphAt = [&](size_t k) -> Glyph& { return byFont.empty() ? glyphs_[k] : glyphs_[byFont[k]]; };
  auto runOf = [&](const Glyph& g) { return static_cast<size_t>(g.style + 1); };
  for (size_t fi = 0; fi < fonts.size(); ++fi) {
    const RunFont& f = fonts[fi];
    if (!platform) {
      for (size_t k = fontStart[fi]; k < fontStart[fi + 1]; ++k) {
        Glyph& g = glyphAt(k);
        // An estimate of half the font size, plus charSpacing in thousandths of that size: size 20
        // with a spacing of 100 gives 10 + 2 = 12.
        g.advance = ownSizeOfRun[runOf(g)] * 0.5 + charSpacing / 1000 * ownSizeOfRun[runOf(g)];
      }
      continue;
    }
    Platform::GraphemeAdvances& table = platform->advancesOf(f.css);
    std::vector<std::string_view> asked;
    for (size_t k = fontStart[fi]; k < fontStart[fi + 1]; ++k) {
      const Glyph& g = glyphAt(k);
      const std::string_view piece = all.substr(g.start, g.length);
      if (table.ask(piece)) asked.push_back(piece);
    }
    platform->measureAsked(f.font, table, asked);
    for (size_t k = fontStart[fi]; k < fontStart[fi + 1]; ++k) {
      Glyph& g = glyphAt(k);
      const size_t r = runOf(g);
      // A negative result from the table counts as 0. Only the measured part is scaled, as the
      // spacing already uses the run's own size: 10 at scale 1.5, with size 30 and spacing 100,
      // gives 15 + 3 = 18.
      g.advance = std::max(0.0, table.find(all.substr(g.start, g.length))) * scaleOfRun[r] + charSpacing / 1000 * ownSizeOfRun[r];
    }
  }
  // The font size of each run, by run index + 1.
  std::vector<double> sizeOfRun(fontOfRun.size(), fontSize);
  for (size_t r = 0; r < fontOfRun.size(); ++r) {
    // Line heights need the size a run is drawn in, not the one it was measured in. Runs without a
    // glyph keep the element's size.
    if (fontOfRun[r] >= 0) sizeOfRun[r] = ownSizeOfRun[r];
  }
  graphemeCount_ = count;

  // A text box breaks its lines at the width it is written with, and grows
  // to its widest word: so the lines read back are the lines laid out.
  if (wraps()) width = roundTo4(width);
  const double widestWord = breakLines(hardEnds, width, sizeOfRun);
  if (wraps() && widestWord > width) {
    width = atLeastIn4Decimals(widestWord);
    // The first pass broke the lines for the narrower box, so they are laid again. No word is
    // wider than the box now, so two passes are enough.
    breakLines(hardEnds, width, sizeOfRun);
  }
  double total = 0;
  double widest = 0;
  for (size_t i = 0; i < lines_.size(); ++i) {
    // The factor sets the distance to the next line, so the last line counts plain: two lines of
    // 20 at 1.5 give 30 + 20 = 50.
    total += i + 1 < lines_.size() ? lines_[i].height * lineHeight : lines_[i].height;
    widest = std::max(widest, lines_[i].width);
  }
  height = total;
  if (!wraps()) width = widest;
}

// Fills lines_ and returns the width of the widest word, from which layout decides whether the box
// must grow. Words are placed greedily, each on the current line while it fits. Without wrapping,
// each hard line becomes one line, boxWidth is not used and the result is 0.
double Text::breakLines(const std::vector<size_t>& hardEnds, double boxWidth, const std::vector<double>& sizeOfRun) {
  lines_.clear();
  double widestWord = 0;
  auto space = [&](size_t i) { return isSpace(std::string_view(text).substr(glyphs_[i].start, glyphs_[i].length)); };
  auto addLine = [&](size_t begin, size_t end) {
    LaidLine line;
    line.begin = begin;
    line.end = end;
    double largest = 0;
    for (size_t i = begin; i < end; ++i) {
      line.width += glyphs_[i].advance;
      largest = std::max(largest, sizeOfRun[static_cast<size_t>(glyphs_[i].style + 1)]);
    }
    // Trailing spaces of a wrapped line take no room.
    if (wraps()) {
      for (size_t i = end; i > begin && space(i - 1); --i) line.width -= glyphs_[i - 1].advance;
    }
    // An empty line has no glyph to take a size from; without this it would have no height.
    if (begin == end) largest = fontSize;
    line.height = kLineBoxFactor * largest;
    lines_.push_back(line);
  };
  size_t lineStart = 0;
  for (const size_t hardEnd : hardEnds) {
    if (!wraps()) {
      addLine(lineStart, hardEnd);
      lineStart = hardEnd;
      continue;
    }
    // Words: runs of non-space graphemes with the spaces after them (each
    // grapheme alone with splitByGrapheme).
    size_t current = lineStart;
    double currentWidth = 0;
    size_t word = lineStart;
    while (word < hardEnd) {
      size_t wordEnd = word + 1;
      if (!splitsByGrapheme()) {
        bool seenSpace = space(word);
        while (wordEnd < hardEnd) {
          const bool s = space(wordEnd);
          // A word ends at the first non-space after a space, so "ab  cd" splits into "ab  " and
          // "cd". Spaces that open a line form a word of their own.
          if (!s && seenSpace) break;
          seenSpace = seenSpace || s;
          ++wordEnd;
        }
      }
      double wordWidth = 0;
      double inkWidth = 0;  // without trailing spaces
      for (size_t i = word; i < wordEnd; ++i) {
        wordWidth += glyphs_[i].advance;
        if (!space(i)) inkWidth = wordWidth;
      }
      widestWord = std::max(widestWord, inkWidth);
      // Trailing spaces are left out of the test, so they may hang over the edge. With letters of
      // 10 and a space of 5, "aaa bbb" needs 35 + 30 = 65: it fits a box of 65 and breaks in one
      // of 64. The first condition keeps a word too wide for the box from leaving an empty line
      // before it.
      if (word > current && currentWidth + inkWidth > boxWidth) {
        addLine(current, word);
        current = word;
        currentWidth = 0;
      }
      currentWidth += wordWidth;
      word = wordEnd;
    }
    // Takes what is left of the hard line, and gives an empty hard line its own empty line.
    addLine(current, hardEnd);
    lineStart = hardEnd;
  }
  return widestWord;
}

// Turns runs that may overlap into ordered runs that do not, cut to the graphemes of the last
// layout. Neighbours of the same style are joined, so the runs written can be fewer than those
// set.
std::vector<TextStyleRun> Text::normalizedStyles() const {
  std::vector<TextStyleRun> out;
  if (styles.empty()) return out;
  const std::vector<int32_t> runOf = styleIndices(graphemeCount_);
  for (size_t i = 0; i < graphemeCount_; ++i) {
    const Json* s = styleOf(runOf[i]);
    if (!s) continue;
    // The runs must also touch: an unstyled grapheme between two equal runs keeps them apart.
    if (!out.empty() && out.back().end == i && sameTextStyle(out.back().style, *s)) {
      out.back().end = i + 1;
    } else {
      out.push_back({i, i + 1, *s});
    }
  }
  return out;
}

const RecordFields<Text>& Text::recordFields() {
  static const RecordFields<Text> fields{
      numberField<Text, &Text::fontSize>("fontSize"),
      {"fontWeight", [](JsonWriter& w, std::string_view k, const Text& o) { w.field(k, o.fontWeight); },
       [](Text& o, std::string_view, Json& value, ReviveContext& ctx) {
         if (value.isString() || (value.isNumber() && std::isfinite(value.asNumber()))) {
           o.fontWeight = value;
         } else if (!value.isNull()) {
           ctx.note("fontWeight is neither a text nor a number");
         }
       }},
      textField<Text, &Text::fontFamily>("fontFamily"),
      textField<Text, &Text::fontStyle>("fontStyle"),
      numberField<Text, &Text::lineHeight>("lineHeight"),
      {"text", [](JsonWriter& w, std::string_view k, const Text& o) { w.field(k, o.text); },
       [](Text& o, std::string_view k, Json& value, ReviveContext& ctx) {
         // Too long a text is not laid out at all: the record is kept as it was.
         if (value.isString() && value.asString().size() > kMaxTextBytes) {
           ctx.failRecord("its text is longer than " + std::to_string(kMaxTextBytes / (1024 * 1024)) + " MiB");
           return;
         }
         // finishRevive refuses the record unless this came out true.
         o.hadText_ = ctx.text(k, value, o.text);
       }},
      numberField<Text, &Text::charSpacing>("charSpacing"),
      textField<Text, &Text::textAlign>("textAlign"),
      {"styles",
       [](JsonWriter& w, std::string_view k, const Text& o) {
         w.key(k);
         w.beginArray();
         for (const auto& run : o.normalizedStyles()) {
           w.beginObject();
           w.field("start", static_cast<double>(run.start));
           w.field("end", static_cast<double>(run.end));
           w.field("style", run.style);
           w.endObject();
         }
         w.endArray();
       },
       [](Text& o, std::string_view, Json& value, ReviveContext& ctx) {
         // Both forms are cleared first, so that nothing of an earlier value stays beside the new
         // one.
         o.styles.clear();
         o.pendingLineStyles_ = Json();
         if (value.isArray()) {
           size_t skipped = 0;
           for (Json& run : value.asArray()) {
             const Json* s = run.find("start");
             const Json* e = run.find("end");
             Json* st = run.find("style");
             // Empty and reversed runs count as malformed too. The negated comparisons also turn
             // away NaN, for which a plain "less than" would be false.
             if (!s || !e || !st || !s->isNumber() || !e->isNumber() || !st->isObject() || !(s->asNumber() >= 0) ||
                 !(e->asNumber() > s->asNumber()) || !std::isfinite(e->asNumber())) {
               ++skipped;
               continue;
             }
             // Capped before the cast, which is undefined for a double beyond size_t. styleIndices
             // later cuts the run to the text.
             const auto start = static_cast<size_t>(std::min(s->asNumber(), 1e15));
             const auto end = static_cast<size_t>(std::min(e->asNumber(), 1e15));
             o.styles.push_back({start, end, *st});
           }
           if (skipped) ctx.note("styles: " + std::to_string(skipped) + " runs are malformed and were left out");
         } else if (value.isObject()) {
           // Lines and graphemes are not known while keys are being read, so the map waits for
           // layout to turn it into runs.
           o.pendingLineStyles_ = value;
         } else if (!value.isNull()) {
           ctx.note("styles is neither a list of runs nor a map of lines");
         }
       }},
      numberField<Text, &Text::pathStartOffset>("pathStartOffset"),
      textField<Text, &Text::pathSide>("pathSide"),
      textField<Text, &Text::pathAlign>("pathAlign"),
      flagField<Text, &Text::underline>("underline"),
      flagField<Text, &Text::overline>("overline"),
      flagField<Text, &Text::linethrough>("linethrough"),
      textField<Text, &Text::textBackgroundColor>("textBackgroundColor"),
      textField<Text, &Text::direction>("direction"),
      numberField<Text, &Text::textDecorationThickness>("textDecorationThickness"),
      // Texts never lie on a path, so a path of a text is not kept.
      {"path", nullptr, nullptr},
  };
  return fields;
}

void Text::writeLeadKeys(JsonWriter& w) const { recordFields().write(w, *this); }

bool Text::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) { return recordFields().read(*this, key, value, ctx); }

void Text::finishRevive(ReviveContext& ctx) {
  if (!hadText_) {
    ctx.failRecord("a text record has no text");
    return;
  }
  // This has to wait for the last key, since the lines depend on the font, width, spacing and
  // styles together.
  layout(ctx.platform());
}

void Text::renderOwn(DisplayList& out) const {
  // A fill of another kind, or one that does not paint, leaves the glyphs out; the line
  // backgrounds are still drawn.
  const bool ink = fill.kind == Paint::Kind::Text && fill.paints();
  const bool onLight = ink && out.inkRule().on() && glyphsOnLight(out);
  const std::string_view colour = ink ? out.inkOn(fill.text, onLight) : std::string_view();
  const FontSpec base = fontFor(nullptr);
  const std::string baseFont = base.css();
  double y = -height / 2;
  std::string joined;
  for (size_t li = 0; li < lines_.size(); ++li) {
    const LaidLine& line = lines_[li];
    const size_t end = std::min(line.end, glyphs_.size());
    double x = -width / 2;
    // In a wrapped text line.width leaves out trailing spaces, so the visible part is what gets
    // centred or set to the right.
    if (textAlign == "center") x = -line.width / 2;
    if (textAlign == "right") x = width / 2 - line.width;
    if (!textBackgroundColor.empty() && line.width > 0) out.fillRect(x, y, line.width, line.height, textBackgroundColor);
    const double baseline = y + line.height * 0.8;
    if (ink) {
      // Without runs a line goes out as one string. With runs each glyph goes out alone, placed by
      // the sum of the advances before it.
      if (styles.empty()) {
        joined.clear();
        for (size_t i = line.begin; i < end; ++i) joined += glyphText(glyphs_[i]);
        if (!joined.empty()) out.fillText(joined, baseFont, x, baseline, colour, 0);
      } else {
        double gx = x;
        for (size_t i = line.begin; i < end; ++i) {
          const Glyph& g = glyphs_[i];
          const Json* style = styleOf(g.style);
          std::string_view glyphColour = colour;
          double dy = 0;
          if (style) {
            if (const Json* f = style->find("fill"); f && f->isString()) glyphColour = out.inkOn(f->asString(), onLight);
            if (const Json* d = style->find("deltaY"); d && d->isNumber() && std::isfinite(d->asNumber())) dy = d->asNumber();
          }
          const std::string_view piece = glyphText(g);
          if (!piece.empty() && !isSpace(piece)) out.fillText(piece, style ? fontFor(style).css() : baseFont, gx, baseline + dy, glyphColour, 0);
          // Spaces are not drawn but still move the next glyph on.
          gx += g.advance;
        }
      }
    }
    // This step has to match the sum in layout, or the last line would not end at height / 2.
    y += li + 1 < lines_.size() ? line.height * lineHeight : line.height;
  }
}

const RecordFields<Textbox>& Textbox::recordFields() {
  static const RecordFields<Textbox> fields{
      numberField<Textbox, &Textbox::minWidth>("minWidth"),
      flagField<Textbox, &Textbox::splitByGrapheme>("splitByGrapheme"),
  };
  return fields;
}

void Textbox::writeLeadKeys(JsonWriter& w) const {
  Text::writeLeadKeys(w);
  recordFields().write(w, *this);
}

bool Textbox::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  // The textbox's own keys are tried first and the rest go to Text; a key in neither table gives
  // false.
  return recordFields().read(*this, key, value, ctx) || Text::readOwnKey(key, value, ctx);
}

}  // namespace qs
