/*
 * Turns a family's parsed skeleton into the strokes, moved outlines, names and metrics that the
 * font writer takes. The accent list fixes the glyph order, and drawGlyphs walks that order,
 * taking a glyph's own skeleton or composing one from base and mark, then loosening and slanting
 * it. The caller strokes the result into outlines, which cutOutline moves for the cuts that need
 * it. Glyph numbers are positions in the order plus one for .notdef, so drawGlyphs and
 * characterMap must be given the same order. Random moves are seeded from hashed names, which
 * keeps them the same from build to build.
 */
#include "font_set.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fonts {
namespace {

// 2025-01-01 00:00:00 UTC in seconds since 1904-01-01: a fixed time stamp
// keeps the files the same from build to build.
constexpr std::int64_t kTimeStamp = 3818534400;

// Membership decides more than which names parseAccented accepts: compose places these marks above
// the letter and takes the dot off i and j for them.
const std::set<std::string> kTopMarks = {"grave", "acute", "circumflex", "tilde", "macron", "breve", "dot", "diaeresis", "ring", "doubleacute", "caron"};
const std::set<std::string> kBottomMarks = {"cedilla", "ogonek"};

// Their order fixes glyph numbers. A change here shifts the accented letters that follow, and with
// them the seeds cutOutline makes from the glyph index.
const char32_t kMarks[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x2022, 0x00D7};

// Pads to four digits, so 0xE9 gives "00E9", the form used in glyph names and messages.
std::string hex4(char32_t code) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", unsigned(code));
  return text;
}

// The limits start the wrong way round, so the first point added sets all four, and a box without
// points is recognised by xMin > xMax.
struct Bounds {
  double xMin = 1e9, yMin = 1e9, xMax = -1e9, yMax = -1e9;
  bool empty() const { return xMin > xMax; }
};

// Measures the strokes' centre lines; the width of the pen is not counted.
Bounds boundsOf(const std::vector<Stroke>& strokes) {
  Bounds b;
  for (const Stroke& s : strokes)
    for (Point p : s.points) {
      b.xMin = std::min(b.xMin, p.x);
      b.yMin = std::min(b.yMin, p.y);
      b.xMax = std::max(b.xMax, p.x);
      b.yMax = std::max(b.yMax, p.y);
    }
  return b;
}

void moveStrokes(std::vector<Stroke>& strokes, double dx, double dy) {
  for (Stroke& s : strokes)
    for (Point& p : s.points) p = {p.x + dx, p.y + dy};
}

// A base letter whose skeleton reaches above this is a capital or has an
// ascender.
constexpr double kTallLetter = 560;

// Gives null for a missing glyph, for callers that have another way to go on. The pointer leads
// into the skeleton's map and is good only while that glyph stays there.
const GlyphSkeleton* find(const FamilySkeleton& skeleton, const std::string& key) {
  auto found = skeleton.glyphs.find(key);
  return found == skeleton.glyphs.end() ? nullptr : &found->second;
}

// For glyphs that drawing cannot do without: a missing one stops the build with its key and the
// letter it was wanted for.
const GlyphSkeleton& need(const FamilySkeleton& skeleton, const std::string& key, const std::string& what) {
  const GlyphSkeleton* g = find(skeleton, key);
  if (!g) throw std::runtime_error("the skeletons lack \"" + key + "\" (" + what + ")");
  return *g;
}

// An accented letter: the base letter's strokes with the mark's strokes
// placed at the base's anchor. Marks are drawn with their point of
// attachment at (0, 0): the foot of a mark above, the top of a mark below.
std::vector<Stroke> compose(const FamilySkeleton& skeleton, const AccentedLetter& letter, std::size_t& baseStrokes) {
  const std::string what = "for U+" + hex4(letter.code);
  const bool top = kTopMarks.count(letter.mark) > 0;
  std::string baseKey = keyOf(letter.base);
  // i and j lose their dot under a mark above.
  if (top && (letter.base == 'i' || letter.base == 'j')) baseKey += ".dotless";
  const GlyphSkeleton& base = need(skeleton, baseKey, what);
  std::vector<Stroke> strokes = base.strokes;
  // Tells loosen where the base letter ends and the mark begins.
  baseStrokes = strokes.size();
  Bounds box = boundsOf(base.strokes);
  auto anchor = [&](const char* name) -> const Point* {
    auto found = base.anchors.find(name);
    return found == base.anchors.end() ? nullptr : &found->second;
  };

  std::string markKey = "mark." + letter.mark;
  Point at;
  // This has to come before the general case for marks above, since caron is in that set too. Only
  // a base with a "side" anchor takes this way.
  if (letter.mark == "caron" && anchor("side")) {
    // d, l, t and L carry a caron as a stroke beside the stem.
    markKey = "mark.caron.side";
    at = *anchor("side");
  } else if (letter.mark == "cedilla" && letter.base == 'g') {
    // g takes its cedilla above, as a turned comma.
    markKey = "mark.cedilla.above";
    const Point* a = anchor("top");
    // The anchor gives only the sideways position here; the height comes from the letter's top
    // plus the gap.
    at = {a ? a->x : (box.xMin + box.xMax) / 2, box.yMax + skeleton.markGap};
  } else if (top) {
    // Capitals and letters with ascenders take the flatter ".cap" marks.
    const bool tall = box.yMax > kTallLetter;
    const Point* a = anchor("top");
    // An anchor height of 0 counts as not given. A letter without an anchor that spans x 100 to
    // 300 and reaches y 700 is tall, since 700 > 560, and gets its mark at x 200 and y 700 +
    // capGap.
    at = {a ? a->x : (box.xMin + box.xMax) / 2, (a && a->y != 0) ? a->y : box.yMax + (tall ? skeleton.capGap : skeleton.markGap)};
    // The ".cap" form is optional; without one the plain mark is used.
    if (tall && find(skeleton, markKey + ".cap")) markKey += ".cap";
  } else if (letter.mark == "ogonek") {
    const Point* a = anchor("ogonek");
    // Without an anchor the ogonek hangs from the letter's right edge on the baseline, while the
    // cedilla below goes to the middle.
    at = {a ? a->x : box.xMax, a && a->y != 0 ? a->y : 0};
  } else if (letter.mark == "cedilla") {
    const Point* a = anchor("bottom");
    at = {a ? a->x : (box.xMin + box.xMax) / 2, a && a->y != 0 ? a->y : 0};
  } else {
    // parseAccented lets no such mark through, so this catches letter lists made in another way.
    throw std::runtime_error("unknown mark \"" + letter.mark + "\" " + what);
  }
  // A copy, because the move must not shift the skeleton's mark, which other letters use as well.
  std::vector<Stroke> mark = need(skeleton, markKey, what).strokes;
  moveStrokes(mark, at.x, at.y);
  strokes.insert(strokes.end(), mark.begin(), mark.end());
  return strokes;
}

// The loose hand: each letter tilted, lifted and sized a little, each stroke
// shifted a little and run on past its end, all from a seed of the letter's
// own (an accented letter moves as its base letter does).
void loosen(std::vector<Stroke>& strokes, std::size_t baseStrokes, double loose, double advance, std::uint64_t seed) {
  Random random(seed);
  // The angle is in radians: with loose at 1 a draw of 1 tilts the letter by 0.035, about 2
  // degrees. The order of the draws is part of the result, so adding or swapping one changes the
  // shapes of loose families.
  double angle = loose * 0.035 * random.normal();
  double lift = loose * 11 * random.normal();
  double size = 1 + loose * 0.025 * random.normal();
  double cx = advance / 2, c = std::cos(angle) * size, s = std::sin(angle) * size;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    Stroke& stroke = strokes[i];
    // Marks get shifts of their own, drawn after the base letter's.
    if (i == baseStrokes) random = Random(seed ^ 0x5bd1e995ull);
    double dx = loose * 4 * random.normal(), dy = loose * 4 * random.normal();
    // Drawn for closed strokes and discs too, though they don't use it, so that the draws for
    // later strokes don't depend on the shape of this one.
    double runOn = loose * 16 * random.uniform();
    if (!stroke.closed && !stroke.disc && stroke.points.size() >= 2) {
      Point& end = stroke.points.back();
      const Point& before = stroke.points[stroke.points.size() - 2];
      double len = std::hypot(end.x - before.x, end.y - before.y);
      // Lengthens the last segment in its own direction: from (100, 0) to (100, 400) with a run-on
      // of 8, the end moves to (100, 408). A segment of almost no length has no direction and
      // would divide by zero.
      if (len > 1e-6) end = {end.x + (end.x - before.x) / len * runOn, end.y + (end.y - before.y) / len * runOn};
    }
    for (Point& p : stroke.points) {
      double x = p.x - cx, y = p.y;
      // Turns and sizes the letter about the middle of its advance on the baseline, then adds the
      // letter's lift and the stroke's own shift.
      p = {cx + x * c - y * s + dx, x * s + y * c + lift + dy};
    }
  }
}

// Moves points sideways in proportion to their height: a factor of 0.2 takes a point at y 700
// right by 140, leaves the baseline in place and takes descenders left.
void slant(std::vector<Stroke>& strokes, double factor) {
  if (factor == 0) return;
  for (Stroke& s : strokes)
    for (Point& p : s.points) p.x += factor * p.y;
}

// An outlined box, the same in every family.
DrawnGlyph notdef() {
  DrawnGlyph g;
  g.name = ".notdef";
  g.advance = 520;
  Stroke box;
  box.points = {{85, 25}, {85, 675}, {435, 675}, {435, 25}};
  box.closed = true;
  // The box sets a pen of its own. drawGlyphs adds it outside its loop, so it is neither loosened
  // nor slanted.
  box.pen = 25;
  g.strokes.push_back(box);
  return g;
}

}  // namespace

// The 64-bit FNV-1a steps, started from the given seed. The cast keeps bytes above 0x7F from being
// sign-extended where char is signed, and the product is meant to wrap.
std::uint64_t hashText(std::string_view text, std::uint64_t seed) {
  std::uint64_t h = seed;
  for (char c : text) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ull;
  }
  return h;
}

// The names feed the seeds of loosen and cutOutline, so renaming a family also changes its random
// moves. The hexadecimal revision is the version in 16.16 fixed point: 0x0001199A / 65536 is about
// 1.1, so the two have to be changed together.
const std::vector<FamilyInfo>& families() {
  static const std::vector<FamilyInfo> list = {
      {"Quilora Field", "field.txt", "Version 1.100", "1.1", 0x0001199A, 5},
      {"Quilora Scribble", "scribble.txt", "Version 1.100", "1.1", 0x0001199A, 5},
      {"Quilora Fast", "fast.txt", "Version 1.200", "1.2", 0x00013333, 4},
  };
  return list;
}

std::vector<AccentedLetter> parseAccented(std::string_view text, const std::string& name) {
  std::vector<AccentedLetter> out;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string code, base, mark, more;
    words >> code >> base >> mark;
    auto fail = [&](const std::string& why) { throw std::runtime_error(name + ":" + std::to_string(number) + ": " + why); };
    // An empty mark means fewer than three words; a fourth word is refused as well.
    if (mark.empty() || (words >> more)) fail("expected \"U+XXXX base mark\"");
    if (code.size() != 6 || code.compare(0, 2, "U+") != 0) fail("bad code point \"" + code + "\"");
    char32_t c = char32_t(std::stoul(code.substr(2), nullptr, 16));
    if (base.size() != 1 || !std::isalpha(static_cast<unsigned char>(base[0]))) fail("the base must be one ASCII letter");
    if (!kTopMarks.count(mark) && !kBottomMarks.count(mark)) fail("unknown mark \"" + mark + "\"");
    // The test is >=, so a code point listed twice is refused too.
    if (!out.empty() && out.back().code >= c) fail("the letters must be in code-point order");
    out.push_back({c, char32_t(base[0]), mark});
  }
  return out;
}

std::vector<char32_t> glyphOrder(const std::vector<AccentedLetter>& accented) {
  std::vector<char32_t> order = {' '};
  for (char32_t c = 'A'; c <= 'Z'; ++c) order.push_back(c);
  for (char32_t c = 'a'; c <= 'z'; ++c) order.push_back(c);
  for (char32_t c = '0'; c <= '9'; ++c) order.push_back(c);
  // Of the 94 characters in this range 62 are letters and digits, which leaves 32 and puts the
  // first of kMarks at index 95.
  for (char32_t c = 0x21; c <= 0x7E; ++c)
    if (!std::isalnum(int(c))) order.push_back(c);
  for (char32_t c : kMarks) order.push_back(c);
  for (const AccentedLetter& a : accented) order.push_back(a.code);
  return order;
}

CharacterMap characterMap(const std::vector<char32_t>& order) {
  CharacterMap map;
  // The + 1 leaves glyph 0 to .notdef, which drawGlyphs puts first.
  for (std::size_t i = 0; i < order.size(); ++i) map.push_back({order[i], std::uint16_t(i + 1)});
  // Glyph 1 is the space only because glyphOrder begins with it. Sorting then moves this entry to
  // its place by code.
  map.push_back({0x00A0, 1});
  std::sort(map.begin(), map.end());
  return map;
}

std::vector<DrawnGlyph> drawGlyphs(const FamilySkeleton& skeleton, const FamilyInfo& family, const std::vector<char32_t>& order,
                                   const std::vector<AccentedLetter>& accented) {
  std::map<char32_t, const AccentedLetter*> byCode;
  for (const AccentedLetter& a : accented) byCode[a.code] = &a;
  // .notdef has to be glyph 0, so the result is one longer than the order.
  std::vector<DrawnGlyph> out = {notdef()};
  for (char32_t code : order) {
    DrawnGlyph g;
    g.name = code == ' ' ? "space" : "uni" + hex4(code);
    std::string key = keyOf(code);
    char32_t base = code;
    std::size_t baseStrokes = 0;
    // A skeleton of its own comes before composing, so a family can draw an accented letter by
    // hand.
    if (const GlyphSkeleton* own = find(skeleton, key)) {
      g.strokes = own->strokes;
      // With the count at the full number of strokes, loosen never starts the mark's separate
      // seed.
      baseStrokes = g.strokes.size();
      g.advance = own->advance;
      // A negative advance stands for none given. That matters only for glyphs in the order, not
      // for parts that others use.
      if (g.advance < 0) throw std::runtime_error(family.skeleton + ":" + std::to_string(own->line) + ": glyph \"" + key + "\" has no advance");
    } else if (auto found = byCode.find(code); found != byCode.end()) {
      const AccentedLetter& letter = *found->second;
      // The base goes into the seed below, so é tilts and lifts as e does.
      base = letter.base;
      g.strokes = compose(skeleton, letter, baseStrokes);
      g.advance = need(skeleton, keyOf(letter.base), "base letter").advance;
    } else {
      throw std::runtime_error(family.skeleton + ": no skeleton for U+" + hex4(code));
    }
    if (skeleton.loose > 0) loosen(g.strokes, baseStrokes, skeleton.loose, g.advance, hashText(family.name + "/" + keyOf(base)));
    // Comes after loosening, so the slant follows the height each point ends up at.
    slant(g.strokes, skeleton.slant);
    out.push_back(std::move(g));
  }
  return out;
}

Outline cutOutline(const Outline& clean, const Cut& cut, const FamilyInfo& family, std::size_t glyphIndex) {
  // The suffix and the glyph index both go into the seed, so the cuts and the glyphs each move in
  // their own way.
  std::uint64_t seed = hashText(family.name + cut.suffix + "/" + std::to_string(glyphIndex));
  Outline fallback;
  // Tries up to 16 neighbouring seeds for a result with as many contours as the clean one. If a
  // clean glyph has 2 and the first try gives 3, that is kept in reserve when maxContours allows
  // it, and a second try giving 2 is returned. Failing all tries, the reserve is used, or else the
  // clean outline.
  for (int attempt = 0; attempt < 16; ++attempt) {
    Outline moved = wobbleOutline(clean, cut.wobble, seed + std::uint64_t(attempt));
    if (moved.size() == clean.size()) return moved;
    if (fallback.empty() && !moved.empty() && int(moved.size()) <= family.maxContours) fallback = std::move(moved);
  }
  return fallback.empty() ? clean : fallback;
}

FontNames fontNames(const FamilyInfo& family, const Cut& cut) {
  FontNames n;
  const std::string name = family.name + cut.suffix;
  n.copyright = "Copyright (c) 2025 Hollowquay. Drawn from Hollowquay's own stroke skeletons.";
  n.family = name;
  n.subfamily = "Regular";
  n.uniqueId = name + "-" + family.idVersion;
  n.version = family.version;
  // Cuts the file name at its first hyphen: "Quilora Fast Rough" becomes
  // "QuiloraFastRough-Regular.ttf" and then "QuiloraFastRough". A hyphen in a family name would
  // cut it short.
  n.postScript = fontFileName(name).substr(0, fontFileName(name).find('-'));
  n.designer = "Hollowquay";
  n.license =
      "This typeface was made for the Quilora Sketch workspace. It may be used, modified and redistributed with it; see "
      "Quilora-LICENSE.txt.";
  return n;
}

FontMetrics fontMetrics(const FamilyInfo& family) {
  FontMetrics m;
  m.unitsPerEm = 1000;
  m.ascender = 1000;
  m.descender = -330;
  m.lineGap = 0;
  m.winAscent = 1100;
  m.winDescent = 400;
  m.xHeight = 458;
  m.capHeight = 704;
  m.weightClass = 400;
  m.widthClass = 5;
  m.fontRevision = family.revision;
  // Basic Latin, Latin-1 Supplement, Latin Extended-A, General Punctuation.
  m.unicodeRange[0] = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 31);
  // A fixed value instead of the clock, as the same skeletons have to give the same bytes.
  m.created = kTimeStamp;
  return m;
}

// Only spaces are dropped. fontNames relies on the "-" before "Regular" to find the end of the
// name.
std::string fontFileName(const std::string& family) {
  std::string name;
  for (char c : family)
    if (c != ' ') name += c;
  return name + "-Regular.ttf";
}

}  // namespace fonts
