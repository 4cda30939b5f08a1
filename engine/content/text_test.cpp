/*
 * Checks lettering, text boxes, attached labels, callouts and text editing, partly on single
 * objects and partly through a whole engine built afresh by a fixture. The lettering tests replay
 * the seeded generator beside the code and compare its draws with the stored glyph styles. The
 * later tests drive presses and editing calls, then read back sizes, centres, object counts and
 * the stored scene. An edit has to be ended before its final result can be checked, because
 * fitting a label, dropping a blank one and rebuilding a callout happen at that point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "canvas/group.h"
#include "canvas/line.h"
#include "canvas/text.h"
#include "connectors/arrow_geometry.h"
#include "content/content.h"
#include "core/drawing_engine.h"
#include "core/test_engine.h"
#include "ink/ink_random.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// The text is not put on a canvas. A null id leaves the id property unset, which selects the
// fallback seed; the default "abc" fixes the draws the first glyph test expects.
std::shared_ptr<IText> plainText(const std::string& text, double size = 20, const char* id = "abc") {
  auto t = std::make_shared<IText>();
  t->text = text;
  t->fontSize = size;
  t->strokeWidth = 0;
  if (id) t->props.set(SceneProp::qsId, Json(id));
  t->props.set(SceneProp::qsKind, Json("text"));
  return t;
}

// The style record of grapheme i, if it has one.
std::optional<Json> styleAt(const Text& t, size_t i) {
  for (const auto& run : t.normalizedStyles()) {
    if (run.start <= i && i < run.end) return run.style;
  }
  return std::nullopt;
}

// A missing style, a missing key and a value that is no number all give NaN. NaN equals nothing
// and lies within no bound, so an equality or range check on it fails instead of passing by
// chance.
double num(const std::optional<Json>& style, const char* key) {
  const Json* v = style ? style->find(key) : nullptr;
  return v && v->isNumber() ? v->asNumber() : NAN;
}

// ---------------------------------------------------------------------------
// Hand lettering

TEST(Lettering, TheSeedIsTheFnv1aHashOfTheUtf16Units) {
  // With no units to mix in, the hash is its own start value.
  EXPECT_EQ(letteringSeed(""), 2166136261u);
  EXPECT_EQ(letteringSeed("a"), 0xe40c292cu);
  EXPECT_EQ(letteringSeed("abc"), 0x1a47e90bu);
  // U+1F600 is D83D DE00 in UTF-16: only the first unit counts.
  uint32_t h = 2166136261u;
  // One xor and one multiplication: had the second unit, DE00, been mixed in too, there would be
  // two rounds and another result.
  h = (h ^ 0xD83Du) * 16777619u;
  EXPECT_EQ(letteringSeed("\xF0\x9F\x98\x80"), h);
  // A character of the basic plane counts its code (U+00E9).
  uint32_t e = (2166136261u ^ 0xE9u) * 16777619u;
  // The two bytes C3 A9 decode to the single unit E9, so this is one round as well; hashing the
  // bytes would take two.
  EXPECT_EQ(letteringSeed("\xC3\xA9"), e);
}

// Pins the numbers from seed to style. The draws -0.90840 and 0.99881 give an offset of -0.90840 *
// 20 * 0.025 = -0.45420 and a size of 20 * (1 + 0.99881 * 0.02) = 20.39952.
TEST(Lettering, TheFirstGlyphOfAbcAtLevelOneAndSizeTwenty) {
  EngineFixture f;
  auto t = plainText("Hello");
  f.engine->applyHandLettering(*t, "field", 1);
  InkRandom r(letteringSeed("abc"));
  EXPECT_NEAR(r.next(), -0.90840, 5e-6);
  EXPECT_NEAR(r.next(), 0.99881, 5e-6);
  const auto first = styleAt(*t, 0);
  EXPECT_NEAR(num(first, "deltaY"), -0.45420, 5e-6);
  EXPECT_NEAR(num(first, "fontSize"), 20.39952, 5e-6);
  EXPECT_EQ(t->fontFamily, "'Quilora Field Sketch', 'Patrick Hand', cursive");
  EXPECT_EQ(t->props.text(SceneProp::qsTextFont), "field");
  EXPECT_EQ(t->strokeWidth, 0);
  // Lettering again, or a copy with the same id, gives the same values.
  auto again = plainText("Hello");
  f.engine->applyHandLettering(*again, "field", 1);
  // The second pass starts from a text that already carries glyph sizes. It must scale from the
  // text's own font size, or the values would drift with each pass.
  f.engine->applyHandLettering(*again, "field", 1);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(num(styleAt(*t, i), "deltaY"), num(styleAt(*again, i), "deltaY"));
    EXPECT_EQ(num(styleAt(*t, i), "fontSize"), num(styleAt(*again, i), "fontSize"));
  }
}

TEST(Lettering, EachLevelKeepsItsGlyphsWithinItsBoundsAndLevelZeroDrawsNothing) {
  EngineFixture f;
  struct Case {
    int level;
    double offset, grow;
  };
  // At size 40, level 1 allows offsets up to 1 and size changes up to 0.8; level 2 allows 2.2 and
  // 1.8.
  for (const Case& c : {Case{1, 0.025, 0.02}, Case{2, 0.055, 0.045}}) {
    // Three hundred glyphs give enough draws for one to come close to the limit, which the check
    // on the widest offset relies on.
    auto t = plainText(std::string(300, 'x'), 40, "bounds");
    f.engine->applyHandLettering(*t, "scribble", c.level);
    ASSERT_EQ(t->graphemeCount(), 300u);
    double widest = 0;
    for (size_t i = 0; i < 300; ++i) {
      const auto s = styleAt(*t, i);
      ASSERT_TRUE(s);
      EXPECT_LE(std::fabs(num(s, "deltaY")), 40 * c.offset);
      EXPECT_LE(std::fabs(num(s, "fontSize") - 40), 40 * c.grow);
      widest = std::max(widest, std::fabs(num(s, "deltaY")));
    }
    // The upper bounds alone would also pass with no jitter at all, so the widest offset must
    // exceed nine tenths of the limit, 0.9 at level 1 and 1.98 at level 2.
    EXPECT_GT(widest, 40 * c.offset * 0.9) << "the jitter uses its whole range";
  }
  // Level 0: a record of only the lettering keys goes, one with another key stays.
  auto t = plainText("ab", 20);
  // The first glyph holds nothing but lettering keys, so its run disappears. The second also has a
  // fill, so its run stays with only the fill left.
  t->styles = {{0, 1, Json::object({{"deltaY", Json(3)}, {"fontSize", Json(22)}})},
               {1, 2, Json::object({{"deltaY", Json(1)}, {"fill", Json("#ff0000")}})}};
  f.engine->applyHandLettering(*t, "field", 0);
  EXPECT_FALSE(styleAt(*t, 0));
  ASSERT_TRUE(styleAt(*t, 1));
  EXPECT_EQ(styleAt(*t, 1)->find("deltaY"), nullptr);
  EXPECT_EQ(styleAt(*t, 1)->find("fill")->asString(), "#ff0000");
  EXPECT_EQ(t->fontFamily, "'Quilora Field', 'Patrick Hand', cursive");
}

TEST(Lettering, LineFeedsTakeNoDrawsAndGraphemesTakeTwoEach) {
  EngineFixture f;
  // "ab", an empty line, "c": six draws for three glyphs.
  auto t = plainText("ab\n\nc", 20, "lines");
  f.engine->applyHandLettering(*t, "field", 2);
  InkRandom r(letteringSeed("lines"));
  std::vector<double> draws;
  for (int i = 0; i < 6; ++i) draws.push_back(r.next());
  ASSERT_EQ(t->graphemeCount(), 3u);
  EXPECT_EQ(t->normalizedStyles().size(), 3u);
  // The letter c is grapheme 2, since line feeds are not counted, and so it takes the fifth and
  // sixth draws.
  EXPECT_DOUBLE_EQ(num(styleAt(*t, 2), "deltaY"), draws[4] * 20 * 0.055);
  EXPECT_DOUBLE_EQ(num(styleAt(*t, 2), "fontSize"), 20 * (1 + draws[5] * 0.045));
  // An emoji and a letter with a combining mark are one glyph each.
  auto g = plainText("e\xCC\x81\xF0\x9F\x98\x80!", 20, "lines");
  f.engine->applyHandLettering(*g, "field", 2);
  EXPECT_EQ(g->graphemeCount(), 3u);
  // The exclamation mark is grapheme 2 here, after the accented letter and the emoji. Same id and
  // level, so it gets the offset that c had; counting bytes or code points would move it further
  // along the sequence.
  EXPECT_DOUBLE_EQ(num(styleAt(*g, 2), "deltaY"), draws[4] * 20 * 0.055);
}

// Draws belong to positions, not to letters. In "abcd" the letter a takes draws 0 and 1; in
// "zabcd" it takes draws 2 and 3, while a letter added at the end leaves all earlier pairs alone.
TEST(Lettering, AppendingKeepsEarlierGlyphsInsertingAtTheStartMovesThemAll) {
  EngineFixture f;
  auto base = plainText("abcd", 20, "same");
  f.engine->applyHandLettering(*base, "field", 2);
  auto appended = plainText("abcde", 20, "same");
  f.engine->applyHandLettering(*appended, "field", 2);
  auto inserted = plainText("zabcd", 20, "same");
  f.engine->applyHandLettering(*inserted, "field", 2);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(num(styleAt(*base, i), "deltaY"), num(styleAt(*appended, i), "deltaY"));
    EXPECT_NE(num(styleAt(*base, i), "deltaY"), num(styleAt(*inserted, i + 1), "deltaY"));
  }
  // Texts without an id are seeded alike.
  auto a = plainText("same", 20, nullptr);
  auto b = plainText("same", 20, nullptr);
  f.engine->applyHandLettering(*a, "field", 1);
  f.engine->applyHandLettering(*b, "field", 1);
  // Seeding a generator with the fallback word and getting the same offset shows which seed a text
  // without an id uses.
  InkRandom r(letteringSeed("quilora"));
  const double d1 = r.next();
  EXPECT_DOUBLE_EQ(num(styleAt(*a, 0), "deltaY"), d1 * 20 * 0.025);
  EXPECT_EQ(num(styleAt(*a, 3), "fontSize"), num(styleAt(*b, 3), "fontSize"));
}

TEST(Lettering, FontKeysAreReadFromTheRecordOrTheFamily) {
  EngineFixture f;
  struct Case {
    const char* stored;
    const char* family;
    const char* key;
  };
  // The first eight cases have no stored key and rely on the family alone, where matching is by
  // case, so "quilora field" is not recognised. In the last two a known stored key beats the
  // family, while an unknown one is passed over.
  for (const Case& c : {Case{nullptr, "'Quilora Field', 'Patrick Hand', cursive", "field"},
                        Case{nullptr, "'Quilora Scribble Rough', cursive", "scribble"},
                        Case{nullptr, "'Quilora Fast Sketch'", "fast"}, Case{nullptr, "'Patrick Hand'", "hand"},
                        Case{nullptr, "'JetBrains Mono'", "code"}, Case{nullptr, "monospace", "code"},
                        Case{nullptr, "", "aptos"}, Case{nullptr, "quilora field", "aptos"},
                        Case{"hand", "'Quilora Field'", "hand"}, Case{"nonsense", "'JetBrains Mono'", "code"}}) {
    auto t = plainText("x");
    t->fontFamily = c.family;
    if (c.stored) t->props.set(SceneProp::qsTextFont, Json(c.stored));
    EXPECT_EQ(f.engine->textFontKey(*t), c.key) << c.family;
  }
  auto t = plainText("x");
  // No roughness record reads as level 0.
  EXPECT_EQ(DrawingEngine::textRoughness(*t), 0);
  t->props.set(SceneProp::qsTextRoughness, Json(2));
  EXPECT_EQ(DrawingEngine::textRoughness(*t), 2);
  // Level 0 uses the plain face and level 2 the rough one. The code face has no such variants, so
  // its list is the same at level 2.
  EXPECT_EQ(DrawingEngine::letteringFamily("fast", 0), "'Quilora Fast', 'Patrick Hand', cursive");
  EXPECT_EQ(DrawingEngine::letteringFamily("fast", 2), "'Quilora Fast Rough', 'Patrick Hand', cursive");
  EXPECT_EQ(DrawingEngine::letteringFamily("code", 2), "'JetBrains Mono', 'Fira Code', monospace");
  // An unknown key letters in the default family.
  EXPECT_EQ(DrawingEngine::letteringFamily("nonsense", 1), "'Quilora Field', 'Patrick Hand', cursive");
}

// ---------------------------------------------------------------------------
// Text boxes

TEST(TextBox, PaddingAndOuterSizeFollowShapeAndWeight) {
  EngineFixture f;
  struct Case {
    const char* shape;
    double weight;
    double outlineW, outlineH;  // beyond the text's own size
    double outerW, outerH;
  };
  for (const Case& c : {Case{"rectangle", 2, 20, 20, 22, 22}, Case{"oval", 2, 64, 40, 66, 42},
                        Case{"cloud", 5, 64, 40, 69, 45}, Case{"zigzag", 0, 20, 20, 20, 20}}) {
    auto t = plainText("ten chars!", 20);
    // Laid out first, so that width and height are measured values before the box is applied.
    t->layout(f.platform.get());
    const double w = t->width, h = t->height;
    f.engine->content.applyTextBox(*t, Json::object({{"frame", Json(true)}, {"shape", Json(c.shape)}, {"weight", Json(c.weight)}}));
    const TextBoxOutline o = t->boxOutline();
    EXPECT_DOUBLE_EQ(o.w, w + c.outlineW) << c.shape;
    EXPECT_DOUBLE_EQ(o.h, h + c.outlineH) << c.shape;
    EXPECT_DOUBLE_EQ(t->boxSize().x, w + c.outerW) << c.shape;
    EXPECT_DOUBLE_EQ(t->boxSize().y, h + c.outerH) << c.shape;
    // The text's own size does not change.
    EXPECT_DOUBLE_EQ(t->width, w);
  }
  auto t = plainText("x");
  // The size is set by hand and no layout follows, which makes the path exact. The oval is 100 +
  // 64 = 164 by 30 + 40 = 70, so its radii are 82 and 35 and it starts at the middle of its left
  // side.
  t->width = 100, t->height = 30;
  t->props.set(SceneProp::qsTextBox, Json::object({{"shape", Json("oval")}}));
  EXPECT_EQ(t->boxOutline().d, "M 0 35 A 82 35 0 1 0 164 35 A 82 35 0 1 0 0 35 Z");
  t->props.set(SceneProp::qsTextBox, Json::object({{"shape", Json("rectangle")}}));
  EXPECT_EQ(t->boxOutline().d, "M 0 0 H 120 V 50 H 0 Z");
  // A fraction of a unit has to reach the path unrounded: 100.25 + 20 = 120.25.
  t->width = 100.25;
  EXPECT_EQ(t->boxOutline().d, "M 0 0 H 120.25 V 50 H 0 Z");
}

// With the origin at the top left, the corner has to move out by half the growth for the centre to
// stay. A rectangle grows by 22 and moves 11; an oval grows by 66 by 42 and moves 33 and 21.
TEST(TextBox, TurningTheFrameOnMovesTheCornerAndKeepsTheGlyphs) {
  EngineFixture f;
  struct Case {
    const char* shape;
    double dx, dy;
  };
  for (const Case& c : {Case{"rectangle", 11, 11}, Case{"oval", 33, 21}}) {
    auto t = plainText("Hi");
    t->originX = OriginX::Left;
    t->originY = OriginY::Top;
    t->left = 100;
    t->top = 50;
    t->layout(f.platform.get());
    const Point centre = t->centerPoint();
    f.engine->content.applyTextBox(*t, Json::object({{"frame", Json(true)}, {"shape", Json(c.shape)}}));
    EXPECT_DOUBLE_EQ(t->left, 100 - c.dx) << c.shape;
    EXPECT_DOUBLE_EQ(t->top, 50 - c.dy) << c.shape;
    EXPECT_DOUBLE_EQ(t->centerPoint().x, centre.x);
    EXPECT_DOUBLE_EQ(t->centerPoint().y, centre.y);
    // Only the frame and shape were passed in, so mask colour and weight come from the defaults,
    // and no dash is added.
    const Json* box = t->props.get(SceneProp::qsTextBox);
    EXPECT_EQ(box->find("maskColor")->asString(), "#ffffff");
    EXPECT_EQ(box->find("weight")->asNumber(), 2);
    EXPECT_EQ(box->find("dash"), nullptr);
  }
}

TEST(TextBox, AnInactiveRecordKeepsTheSizeAndDrawsNoBackground) {
  EngineFixture f;
  auto count = [](const DisplayList& list, DrawOp op) {
    int n = 0;
    for (double v : list.ops()) n += v == static_cast<double>(op);
    return n;
  };
  auto t = plainText("Hi");
  t->layout(f.platform.get());
  t->backgroundColor = "#ff0000";
  const Point size = t->boxSize();
  DisplayList plain;
  t->render(plain);
  // The baseline: with no box record, the background colour is drawn as one filled rectangle.
  EXPECT_EQ(count(plain, DrawOp::FillRect), 1);
  // The record's mere presence turns the plain background off, even with frame and mask both
  // false. The outer size must not grow either, since nothing is drawn around the text.
  t->props.set(SceneProp::qsTextBox, Json::object({{"frame", Json(false)}, {"mask", Json(false)}}));
  DisplayList none;
  t->render(none);
  EXPECT_EQ(count(none, DrawOp::FillRect), 0);
  EXPECT_EQ(t->boxSize().x, size.x);
  // A mask and a frame: filled then stroked, with its dash.
  t->props.set(SceneProp::qsTextBox, Json::object({{"frame", Json(true)}, {"mask", Json(true)}, {"dash", Json::array({Json(14), Json(9)})}}));
  DisplayList boxed;
  t->render(boxed);
  EXPECT_EQ(count(boxed, DrawOp::FillColour), 1);
  EXPECT_EQ(count(boxed, DrawOp::Stroke), 1);
}

TEST(TextBox, ValuesOfTheWrongKindReadAsDefaultsOrFiniteNumbers) {
  // A string is not taken for true, nor "3" for a number: the frame reads as false and the weight
  // falls back to 2. Bad dash entries turn into 0 and keep their place, so the list still has
  // three.
  const Json record = Json::object({{"frame", Json("yes")},
                                    {"mask", Json(true)},
                                    {"weight", Json("3")},
                                    {"dash", Json::array({Json(14), Json("x"), Json(-3)})},
                                    {"color", Json(5)}});
  const auto b = readTextBox(&record);
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->frame);
  EXPECT_TRUE(b->mask);
  EXPECT_EQ(b->weight, 2);
  EXPECT_EQ(b->dash, (std::vector<double>{14, 0, 0}));
  EXPECT_EQ(b->color, "#ffffff");
  const Json huge = Json::object({{"weight", Json(1e300)}});
  // A finite but huge weight is capped at 1000.
  EXPECT_EQ(readTextBox(&huge)->weight, 1000);
  // Without an object to read, the result is empty rather than a box of defaults, so callers can
  // tell the two apart.
  EXPECT_FALSE(readTextBox(nullptr));
  const Json notRecord("box");
  EXPECT_FALSE(readTextBox(&notRecord));
}

// ---------------------------------------------------------------------------
// Attached labels

std::shared_ptr<Group> addArrow(EngineFixture& f, Point a, Point b) {
  ArrowOptions o;
  o.x1 = a.x, o.y1 = a.y, o.x2 = b.x, o.y2 = b.y;
  o.stroke = "#f0f0f4";
  auto arrow = buildArrow(o);
  f.engine->tag(*arrow, "arrow");
  f.engine->canvas.add(arrow);
  return arrow;
}

// A rectangle's label box is 78% of its width and 72% of its height, 156 by 72 here. The other
// shapes leave less room, and the triangle's box sits 12 lower, where the shape is wider. The tiny
// rectangle shows the lower limit: its box, 24 by 16, is larger than the element itself.
TEST(Labels, TheLabelBoxOfEachKindOfElement) {
  EngineFixture f;
  struct Case {
    const char* kind;
    double w, h;
    double boxW, boxH, dy;
  };
  for (const Case& c : {Case{"rect", 200, 100, 156, 72, 0}, Case{"diamond", 200, 100, 102.96, 43.2, 0},
                        Case{"triangle", 200, 100, 85.8, 36, 12}, Case{"cloud", 200, 100, 129.48, 51.84, 0},
                        Case{"rect", 20, 10, 24, 16, 0}}) {
    auto r = f.addRect(0, 0, c.w, c.h, "transparent", 0, c.kind);
    const LabelBox box = f.engine->content.labelBox(*r);
    EXPECT_NEAR(box.width, c.boxW, 1e-9) << c.kind;
    EXPECT_NEAR(box.height, c.boxH, 1e-9) << c.kind;
    EXPECT_NEAR(box.center.x, c.w / 2, 1e-9) << c.kind;
    EXPECT_NEAR(box.center.y, c.h / 2 + c.dy, 1e-9) << c.kind;
    EXPECT_EQ(box.angle, 0);
  }
  auto r = f.addRect(0, 0, 200, 100, "transparent", 0);
  r->angle = 30;
  EXPECT_NEAR(f.engine->content.labelBox(*r).angle, 30, 1e-9);
  r->flipX = true;
  // Mirroring turns the reported angle by half a turn, from 30 to -150.
  EXPECT_NEAR(f.engine->content.labelBox(*r).angle, -150, 1e-9);
  struct ArrowCase {
    double length, width;
  };
  // The width is 65% of the length, held between 48 and 220. A length of 50 would give 32.5 and is
  // raised to 48; a length of 400 would give 260 and is cut to 220. The height is 100 for all
  // three.
  for (const ArrowCase& c : {ArrowCase{100, 65}, ArrowCase{50, 48}, ArrowCase{400, 220}}) {
    auto a = addArrow(f, {0, 0}, {c.length, 0});
    const LabelBox box = f.engine->content.labelBox(*a);
    EXPECT_NEAR(box.width, c.width, 1e-9);
    EXPECT_EQ(box.height, 100);
    EXPECT_NEAR(box.center.x, c.length / 2, 1e-9);
  }
}

TEST(Labels, ANewLabelTakesItsColourAndSizeFromTheFillThePaperAndTheStyle) {
  struct Case {
    const char* fill;
    const char* paper;
    double styleSize;
    const char* colour;
    double size;
  };
  // Style sizes are held between 18 and 32, so 13 becomes 18 and 43 becomes 32. A "#ffffff" fill
  // gets dark lettering even on the dark paper, whereas the short form "#fff" gets the light
  // colour there, as the grey fill does.
  for (const Case& c : {Case{"#ffffff", "quilora", 13, "#252130", 18}, Case{"#808080", "quilora", 43, "#f0f0f4", 32},
                        Case{"#808080", "white", 20, "#252130", 20}, Case{"#fff", "quilora", 20, "#f0f0f4", 20}}) {
    EngineFixture f;
    f.engine->setBackground(c.paper);
    f.engine->style.fontSize = c.styleSize;
    auto r = f.addRect(0, 0, 200, 100, c.fill);
    f.engine->editAttachedLabel(r.get());
    CanvasObject* label = f.engine->content.editingText();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->fill.text, c.colour) << c.fill << " " << c.paper;
    EXPECT_EQ(static_cast<Text*>(label)->fontSize, c.size);
    // The label is tied to its element by id, not by pointer, so the link can be stored with the
    // scene.
    EXPECT_EQ(label->props.get(SceneProp::qsLabel)->find("targetId")->asString(), r->props.text(SceneProp::qsId));
    EXPECT_EQ(static_cast<Text*>(label)->text, "Label");
    const TextEditView v = *f.engine->content.textEditView();
    // The placeholder is selected as a whole when editing opens, and long words may break at any
    // character.
    EXPECT_TRUE(v.selectAll);
    EXPECT_TRUE(v.wraps && v.breakAnywhere);
  }
}

// Follows one label through typing, fitting and later layout passes. The fitted size must be the
// largest that fits, and repeating the layout must neither shrink nor grow it.
TEST(Labels, ALongLabelShrinksToTheLargestSizeThatFitsAndStaysThere) {
  EngineFixture f;
  f.engine->style.sloppiness = 2;
  f.engine->style.fontSize = 24;
  auto r = f.addRect(0, 0, 200, 100);
  f.engine->editAttachedLabel(r.get());
  auto* label = static_cast<Textbox*>(f.engine->content.editingText());
  // Sixty letters without a space leave no word boundary to wrap at, so the text can only fit by
  // breaking inside the word and shrinking.
  f.engine->content.setEditedText(std::string(60, 'w'));
  // While it is typed into its size stays.
  EXPECT_EQ(label->fontSize, 24);
  f.engine->content.endTextEditing();
  const LabelBox box = f.engine->content.labelBox(*r);
  const double chosen = label->fontSize;
  EXPECT_LT(chosen, 24);
  EXPECT_GE(chosen, 8);
  EXPECT_LE(label->height, box.height);
  EXPECT_EQ(label->width, box.width);
  EXPECT_NEAR(label->centerPoint().x, box.center.x, 1e-9);
  // One size larger does not fit, and later passes keep the size.
  label->props.get(SceneProp::qsLabel)->set("fontSize", Json(chosen + 1));
  f.engine->layoutLabels(f.engine->bgHex());
  EXPECT_EQ(label->fontSize, chosen);
  // Back to the style's 24: the search starts from the wanted size again and must end at the same
  // result.
  label->props.get(SceneProp::qsLabel)->set("fontSize", Json(24));
  f.engine->layoutLabels(f.engine->bgHex());
  EXPECT_EQ(label->fontSize, chosen);
  EXPECT_EQ(DrawingEngine::textRoughness(*label), 2);
  // Far too much text for the box stops at the floor and overflows.
  f.engine->editAttachedLabel(r.get());
  f.engine->content.setEditedText(std::string(5000, 'w'));
  f.engine->content.endTextEditing();
  // 8 is the smallest size tried; the text is kept whole and runs over the box instead.
  EXPECT_EQ(label->fontSize, 8);
  EXPECT_GT(label->height, box.height);
}

TEST(Labels, LabelsGoWithTheirElementAndFollowArrows) {
  EngineFixture f;
  auto r = f.addRect(0, 0, 200, 100);
  f.engine->editAttachedLabel(r.get());
  // Spaces alone count as blank for a label, so ending the edit leaves only the rectangle.
  f.engine->content.setEditedText("  ");
  f.engine->content.endTextEditing();
  EXPECT_EQ(f.engine->count(), 1) << "a label of spaces goes when its editing ends";
  f.engine->editAttachedLabel(r.get());
  // Nothing is typed this time, so the placeholder text remains and the label is kept.
  f.engine->content.endTextEditing();
  EXPECT_EQ(f.engine->count(), 2);
  f.engine->removeObjects({r.get()});
  // The count is read after a label layout pass; by then the label must be gone along with its
  // rectangle.
  f.engine->layoutLabels(f.engine->bgHex());
  EXPECT_EQ(f.engine->count(), 0);

  auto a = addArrow(f, {0, 0}, {100, 0});
  f.engine->editAttachedLabel(a.get());
  f.engine->content.setEditedText("go");
  f.engine->content.endTextEditing();
  // The label was added after the arrow, so it is the last object on the canvas.
  CanvasObject* label = f.engine->canvas.objects().back().get();
  // An arrow's label lies on the line itself, so it gets the paper's colour as its background.
  EXPECT_EQ(label->backgroundColor, f.engine->bgHex());
  // Setting left directly tells nobody about the move; the label follows when the connectors are
  // updated.
  a->left += 300;
  f.engine->updateConnectors();
  const LabelBox box = f.engine->content.labelBox(*a);
  EXPECT_NEAR(label->centerPoint().x, box.center.x, 1e-9);
  EXPECT_GT(label->centerPoint().x, 300);
  // Detached, it no longer follows.
  f.engine->selectObjects({f.engine->canvas.shared(label)});
  f.engine->content.detachLabel();
  // Taken after detaching, so that only the arrow's next move could change it.
  const double x = label->centerPoint().x;
  a->left += 300;
  f.engine->updateConnectors();
  EXPECT_EQ(label->centerPoint().x, x);
  // Once detached, the label is an ordinary text that can be moved by itself again.
  EXPECT_FALSE(label->lockMovement);
}

// The label's target id matches nothing in the scene. Loading still reports success with an empty
// error, and the count of zero shows that the label was dropped.
TEST(Labels, ALoadedLabelWithoutItsElementIsDropped) {
  EngineFixture f;
  bool ok = false;
  f.engine->loadSceneJSON(
      R"({"objects":[{"type":"Textbox","text":"lost","width":100,"qsId":"labelAAA","qsKind":"text",)"
      R"("qsLabel":{"targetId":"nothing","fontSize":20}}]})",
      [&](const std::string& error) { ok = error.empty(); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(f.engine->count(), 0);
}

// ---------------------------------------------------------------------------
// Callouts

struct Geometry {
  Point centre;  // the text's centre in the scene
  double outlineW;
  Point attach, elbow;
};

// Relies on the callout's structure: its first object is the leader group, whose second object is
// the line. The casts are unchecked, so another order of parts would break this helper.
Geometry calloutGeometry(const DrawingEngine& e, const CanvasObject& callout) {
  auto& text = static_cast<const Text&>(*e.calloutTextOf(callout));
  const Matrix tm = text.sceneMatrix();
  Geometry g;
  // A text's local origin is its centre, so the translation part of its scene matrix is that
  // centre.
  g.centre = {tm.e, tm.f};
  g.outlineW = text.boxOutline().w;
  const auto& leader = static_cast<const Group&>(*static_cast<const Group&>(callout).objects()[0]);
  const auto& line = static_cast<const Line&>(*leader.objects()[1]);
  const Matrix lm = line.sceneMatrix();
  // The line's end points are stored in absolute form, while its matrix expects points relative to
  // its centre; hence the subtraction before each end is mapped to the scene.
  const Point c = line.geometryCenter();
  g.elbow = lm.apply({line.x1 - c.x, line.y1 - c.y});
  g.attach = lm.apply({line.x2 - c.x, line.y2 - c.y});
  return g;
}

TEST(Callouts, TheBoxLiesBesideTheSecondPressOnTheFarSideFromTheTip) {
  struct Case {
    Point tip, second;
    double side;  // +1: box to the right
  };
  // For the first case the box centre is at 100 + 110 = 210, half the outline width past the
  // second press, and the elbow at 100 - 48 = 52, on the tip's side. The second case is its mirror
  // image. In the third the tip is straight above, and the tie goes to the right.
  for (const Case& c : {Case{{0, 0}, {100, 50}, 1}, Case{{0, 0}, {-100, 50}, -1}, Case{{0, 0}, {0, 80}, 1}}) {
    EngineFixture f;
    ObjectPtr callout = f.engine->content.makeCallout(c.tip, c.second);
    ASSERT_TRUE(callout);
    const Geometry g = calloutGeometry(*f.engine, *callout);
    EXPECT_NEAR(g.outlineW, 220, 1e-9);
    EXPECT_NEAR(g.centre.x, c.second.x + c.side * 110, 1e-9);
    EXPECT_NEAR(g.attach.x, c.second.x, 1e-9);
    EXPECT_NEAR(g.attach.y, c.second.y, 1e-9);
    EXPECT_NEAR(g.elbow.x, c.second.x - c.side * 48, 1e-9);
    const Json* tip = callout->props.get(SceneProp::qsCallout)->find("tip");
    // The tip is stored in the callout's own coordinates, so it moves and turns with the callout;
    // the own matrix must bring it back to the pressed point.
    const Point tipScene = callout->ownMatrix().apply({tip->find("x")->asNumber(), tip->find("y")->asNumber()});
    EXPECT_NEAR(tipScene.x, c.tip.x, 1e-9);
    EXPECT_NEAR(tipScene.y, c.tip.y, 1e-9);
  }
  EngineFixture f;
  f.engine->style.calloutShape = "oval";
  const Geometry g = calloutGeometry(*f.engine, *f.engine->content.makeCallout({0, 0}, {100, 0}));
  // The same 200 wide text needs 64 of padding in an oval instead of 20, so the outline is 264
  // wide, yet the leader still attaches at the second press.
  EXPECT_NEAR(g.outlineW, 264, 1e-9);
  EXPECT_NEAR(g.attach.x, 100, 1e-9);
}

TEST(Callouts, TheToolTakesTwoPressesAndTheEditedTextRebuildsAroundTheSameCentre) {
  EngineFixture f;
  f.engine->setTool(ToolId::Callout);
  f.press({0, 0});
  f.release({0, 0});
  f.move({1.5, 1.5}, 0);
  f.press({2, 0});  // 2 pixels from the tip at zoom 1
  // A second press this close to the tip places nothing, and the tool goes on waiting: the press
  // at (100, 50) still completes the callout.
  EXPECT_EQ(f.engine->sceneObject().find("objects")->asArray().size(), 0u);
  f.move({100, 50}, 0);
  f.press({100, 50});
  ASSERT_EQ(f.engine->count(), 1);
  EXPECT_EQ(f.engine->tool(), ToolId::Select);
  CanvasObject* editor = f.engine->content.editingText();
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(isCalloutEditor(*editor));
  // The stored scene holds the callout, not the editor.
  EXPECT_EQ(f.engine->sceneObject().find("objects")->asArray().size(), 1u);
  // A shared pointer keeps the first callout alive after the rebuild has replaced it on the
  // canvas, so its id can still be compared.
  ObjectPtr callout = f.engine->canvas.objects().front();
  callout->angle = 0;
  const Geometry before = calloutGeometry(*f.engine, *callout);
  f.engine->content.setEditedText("one\ntwo\nthree");
  // Three lines make the editor taller, and it must grow evenly up and down from the old centre.
  EXPECT_NEAR(editor->centerPoint().y, before.centre.y, 1e-9);
  f.engine->content.endTextEditing();
  CanvasObject* rebuilt = f.engine->canvas.objects().front().get();
  EXPECT_EQ(rebuilt->props.text(SceneProp::qsId), callout->props.text(SceneProp::qsId));
  EXPECT_EQ(static_cast<Text*>(f.engine->calloutTextOf(*rebuilt))->text, "one\ntwo\nthree");
  const Geometry after = calloutGeometry(*f.engine, *rebuilt);
  EXPECT_NEAR(after.centre.x, before.centre.x, 1e-6);
  // The rebuilt box is taller too, but its centre and the height of the leader's end both stay
  // level with the old text.
  EXPECT_NEAR(after.centre.y, before.centre.y, 1e-6);
  EXPECT_NEAR(after.attach.y, after.centre.y, 1e-6);
  EXPECT_EQ(f.engine->count(), 1);

  // Turned and faded, it keeps both through a rebuild; the leader stays clean.
  rebuilt->angle = 45;
  rebuilt->opacity = 0.5;
  // The patch names only the roughness; angle and opacity have to be carried over from the old
  // callout.
  ObjectPtr again = f.engine->rebuildCallout(*rebuilt, Json::object({{"roughness", Json(2)}}));
  ASSERT_TRUE(again);
  EXPECT_NEAR(again->angle, 45, 1e-9);
  EXPECT_EQ(again->opacity, 0.5);
  // Compared in scene coordinates, since with a turn of 45 degrees a shift in the callout's own
  // axes would show in both numbers.
  const Matrix oldText = f.engine->calloutTextOf(*rebuilt)->sceneMatrix();
  const Matrix newText = f.engine->calloutTextOf(*again)->sceneMatrix();
  EXPECT_NEAR(newText.e, oldText.e, 1e-6);
  EXPECT_NEAR(newText.f, oldText.f, 1e-6);
  EXPECT_EQ(DrawingEngine::textRoughness(*f.engine->calloutTextOf(*again)), 2);
  const auto& leader = static_cast<const Group&>(*static_cast<const Group&>(*again).objects()[0]);
  // Roughness 2 reaches the text alone: the arrow inside the leader keeps a sloppiness of 0.
  EXPECT_EQ(leader.objects()[0]->props.get(SceneProp::qsArrow)->find("sloppiness")->asNumber(), 0);
}

// ---------------------------------------------------------------------------
// The text tool and editing

TEST(TextTool, APressPlacesATextThatGoesWhenLeftWithoutACharacter) {
  EngineFixture f;
  f.engine->style.sloppiness = 1;
  f.engine->setTool(ToolId::Text);
  f.press({50, 60});
  ASSERT_EQ(f.engine->count(), 1);
  auto* t = static_cast<Text*>(f.engine->content.editingText());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->left, 50);
  EXPECT_EQ(t->top, 60);
  EXPECT_EQ(t->props.text(SceneProp::qsKind), "text");
  EXPECT_TRUE(t->props.has(SceneProp::qsTextBox));
  // Remembered before typing, so that the growth checked below comes from ending this edit with
  // text in it.
  const int committed = f.engine->hpos;
  f.engine->content.setEditedText("Hi");
  // Lettering is applied while typing, not only at the end: the second character already has its
  // own style run.
  EXPECT_TRUE(styleAt(*t, 1));
  // A press elsewhere ends the editing and places the next text.
  f.press({300, 300});
  EXPECT_EQ(f.engine->count(), 2);
  EXPECT_GT(f.engine->hpos, committed);
  // A weak pointer does not keep the text alive, so it expires only when no owner holds the empty
  // text any more.
  const std::weak_ptr<CanvasObject> second = f.engine->canvas.shared(f.engine->content.editingText());
  f.press({500, 500});
  EXPECT_TRUE(second.expired()) << "the empty text went";
  // The count stays at 2 because the empty text went and the press placed a new one.
  EXPECT_EQ(f.engine->count(), 2);
  // Unlike a label, a free text is dropped only when it has no characters at all; one space is
  // enough to keep it.
  f.engine->content.setEditedText(" ");
  f.engine->content.endTextEditing();
  EXPECT_EQ(f.engine->count(), 2) << "a text of a space stays";
}

// The state before typing held a text without characters. Undo must not bring that back, since
// nobody could see or pick it, while redo still has to restore the typed text.
TEST(TextTool, UndoBackToAnEmptyTextLeavesNoInvisibleElement) {
  EngineFixture f;
  f.engine->setTool(ToolId::Text);
  f.press({50, 60});
  f.engine->content.setEditedText("abc");
  f.engine->content.endTextEditing();
  ASSERT_EQ(f.engine->count(), 1);
  f.engine->undo();
  EXPECT_EQ(f.engine->count(), 0);
  EXPECT_EQ(f.engine->sceneObject().find("objects")->asArray().size(), 0u);
  f.engine->redo();
  EXPECT_EQ(f.engine->count(), 1);
}

// The saved string must come back byte for byte from a second engine. That covers the box record
// and the per-glyph values, which have to survive writing and reading as numbers without any
// change.
TEST(TextTool, AStoredTextReloadsWithIdenticalRecords) {
  EngineFixture f;
  f.engine->style.sloppiness = 2;
  f.engine->style.textFrame = true;
  f.engine->setTool(ToolId::Text);
  f.press({50, 60});
  f.engine->content.setEditedText("Hand\nmade");
  f.engine->content.endTextEditing();
  const std::string first = f.engine->serialize();
  EngineFixture g;
  bool ok = false;
  g.engine->loadSceneJSON(first, [&](const std::string& error) { ok = error.empty(); });
  ASSERT_TRUE(ok);
  EXPECT_EQ(g.engine->serialize(), first);
}

// Each record is loaded into a fresh engine and must end in a known number of objects. Without a
// usable text string the object is dropped; with one it stays, even if the font, size or box
// values are unusable.
TEST(TextInput, BadRecordsGiveADefinedResult) {
  struct Case {
    const char* record;
    int shown;
  };
  const std::string longText(100000, 'a');
  // Kept in a named string because the case table stores only a pointer to its characters, which
  // must stay valid throughout the loop.
  const std::string longRecord = R"({"type":"i-text","text":")" + longText +
                                 R"(","qsId":"longAAAA","qsKind":"text","qsTextRoughness":2,"qsTextFont":"field"})";
  for (const Case& c : {Case{R"({"type":"i-text","qsId":"a","qsKind":"text"})", 0},
                        Case{R"({"type":"i-text","text":5,"qsId":"a","qsKind":"text"})", 0},
                        Case{R"({"type":"i-text","text":"x","qsTextFont":"wingdings","qsTextRoughness":1,"fontFamily":"'Patrick Hand'"})", 1},
                        Case{R"({"type":"i-text","text":"huge","fontSize":1e300,"qsTextRoughness":2})", 1},
                        Case{R"({"type":"i-text","text":"box","qsTextBox":{"frame":true,"weight":"x","dash":[1e400]}})", 1},
                        Case{longRecord.c_str(), 1}}) {
    EngineFixture f;
    bool done = false;
    // The error text is ignored on purpose: what counts is that the callback runs and the scene is
    // left in a defined state.
    f.engine->loadSceneJSON(std::string(R"({"objects":[)") + c.record + "]}", [&](const std::string&) { done = true; });
    ASSERT_TRUE(done);
    EXPECT_EQ(f.engine->count(), c.shown) << std::string(c.record).substr(0, 80);
    // Saving afterwards checks that values such as a font size of 1e300 or a dash entry too large
    // for a double do not stop the scene from being written.
    const std::string again = f.engine->serialize();
    EXPECT_FALSE(again.empty());
  }
  EngineFixture f;
  f.engine->loadSceneJSON(std::string(R"({"objects":[)") + longRecord + "]}");
  auto* t = static_cast<Text*>(f.engine->canvas.objects().at(0).get());
  EXPECT_EQ(t->graphemeCount(), 100000u);
  // At level 2 each glyph has a run of its own, so a text of 100000 letters carries as many runs.
  EXPECT_EQ(t->normalizedStyles().size(), 100000u);
  EngineFixture h;
  h.engine->loadSceneJSON(R"({"objects":[{"type":"i-text","text":"x","qsTextFont":"wingdings","qsTextRoughness":1,"fontFamily":"'Patrick Hand'"}]})");
  // The stored key "wingdings" is unknown, so the key is worked out from the family instead.
  EXPECT_EQ(h.engine->textFontKey(*h.engine->canvas.objects().at(0)), "hand");
}

}  // namespace
}  // namespace qs
