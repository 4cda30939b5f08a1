#include "canvas/ink_rule.h"

#include <gtest/gtest.h>

#include <functional>

#include "canvas/display_list.h"
#include "common/colour.h"
#include "canvas/rect.h"
#include "canvas/text.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

TEST(InkRule, PapersAreLightOrDarkAsTheTableSays) {
  for (const PaperColour& p : paperColours) {
    const InkRule rule = InkRule::onPaper(p.colour);
    ASSERT_TRUE(rule.on()) << p.id;
    // quilora and black share their colour, and both are dark.
    EXPECT_EQ(rule.paperLight(), isLightPaper(p.id)) << p.id;
  }
  EXPECT_FALSE(InkRule::onPaper("").on());
  EXPECT_FALSE(InkRule::onPaper("transparent").on());
  EXPECT_FALSE(InkRule::onPaper("paper\"/>").on());
  EXPECT_TRUE(InkRule::onPaper("#ffe0a0").paperLight());  // no paper of the table: by its luminance
  EXPECT_FALSE(InkRule::onPaper("#202040").paperLight());
}

TEST(InkRule, NeutralInkTakesTheInkOfTheSurfaceItStandsOn) {
  const InkRule rule = InkRule::onPaper("#000000");
  const struct {
    const char* colour;
    bool lightSurface;
    const char* drawn;
  } cases[] = {
      {"#f0f0f4", true, "#24242b"},       {"#ffffff", true, "#24242b"},      {"rgba(240,240,240,0.5)", true, "#24242b"},
      {"#e8e8f0", true, "#24242b"},       {"#f0f0f4", false, "#f0f0f4"},     {"#000000", false, "#f0f0f4"},
      {"#30323d", false, "#f0f0f4"},      {"#39342b", false, "#f0f0f4"},     {"#000000", true, "#000000"},
      {"#ffd0d0", true, "#ffd0d0"},  // spread 47: a colour, not grey
      {"#e03131", true, "#e03131"},       {"#e03131", false, "#e03131"},     {"#5a5a5a", false, "#5a5a5a"},
      {"#a5a5a5", true, "#a5a5a5"},  // 165 is not above 165
      {"rgba(255,255,255,0)", true, "rgba(255,255,255,0)"},                  {"transparent", true, "transparent"},
      {"", false, ""},                    {"not a colour", true, "not a colour"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rule.ink(c.colour, c.lightSurface), c.drawn) << c.colour << (c.lightSurface ? " on light" : " on dark");
  }
  // No rule: everything as stored.
  EXPECT_EQ(InkRule().ink("#f0f0f4", true), "#f0f0f4");
}

TEST(InkRule, MasksAndSheetsInAPapersColourFollowThePaperUnderThem) {
  const struct {
    const char* paper;
    const char* colour;
    const char* drawn;
  } cases[] = {
      {"#ffffff", "#000000", "#ffffff"},  // a mask made on the default dark paper, now on white
      {"#f5e6c8", "#0d2b5e", "#f5e6c8"},  // blueprint's colour on parchment
      {"#000000", "#ffffff", "#000000"},  {"#0d2b5e", "#f5f0d0", "#0d2b5e"},
      {"#ffffff", "#f5e6c8", "#f5e6c8"},  // a light paper's colour on light paper stays
      {"#000000", "#808080", "#808080"},  {"#ffffff", "#fff3b0", "#fff3b0"},  // a yellow mask stays
      {"#000000", "#eed48c", "#eed48c"},  {"#ffffff", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(InkRule::onPaper(c.paper).surface(c.colour), c.drawn) << c.colour << " on " << c.paper;
  EXPECT_EQ(InkRule().surface("#000000"), "#000000");
}

// ---------------------------------------------------------------------------
// One element of each kind, made by its tool on one paper and drawn on
// every paper: every ink it draws reads on what it stands on.

// What a display list paints, op by op, with the fill of the box around a
// text (its mask) kept apart.
struct Painted {
  std::vector<std::string> strokes, texts, fills, tints;
  std::vector<std::string> boxFills;  // masks
  std::vector<int> patterns;          // untinted pattern fills
};

Painted paintedBy(const std::vector<double>& ops, const std::vector<std::string>& strings) {
  static const int kOperands[] = {-1, 0, 0, 6, 1, 1, 0, 2, 2, 6, 4, 0, 7, 2, 9, 8, 6, 9, 5, 0, 7, 7, 4, 0, 10};
  Painted out;
  auto text = [&](double i) { return strings.at(static_cast<size_t>(i)); };
  bool inBox = false;
  for (size_t i = 0; i < ops.size();) {
    const int code = static_cast<int>(ops[i]);
    EXPECT_TRUE(code > 0 && code <= 24) << code;
    if (code <= 0 || code > 24) break;
    size_t n = static_cast<size_t>(kOperands[code]);
    const double* v = &ops[i + 1];
    switch (static_cast<DrawOp>(code)) {
      case DrawOp::Stroke:
        n += static_cast<size_t>(v[7]);
        out.strokes.push_back(text(v[0]));
        break;
      case DrawOp::FillText: out.texts.push_back(text(v[4])); break;
      case DrawOp::FillColour: (inBox ? out.boxFills : out.fills).push_back(text(v[0])); break;
      case DrawOp::FillTintedPattern: out.tints.push_back(text(v[9])); break;
      case DrawOp::FillPattern: out.patterns.push_back(static_cast<int>(v[0])); break;
      case DrawOp::TextBoxBegin: inBox = true; break;
      case DrawOp::TextBoxEnd: inBox = false; break;
      default: break;
    }
    i += 1 + n;
  }
  return out;
}

Painted paintedBy(const DisplayList& list) { return paintedBy(list.ops(), list.strings()); }

// The contrast of a colour, laid over a surface, with that surface.
double contrastOn(const std::string& colour, const std::string& surface) {
  const auto c = parseColour(colour);
  const auto s = parseColour(surface);
  EXPECT_TRUE(c && s) << colour << " on " << surface;
  if (!c || !s) return 0;
  Rgba over = *c;
  over.r = static_cast<int>(std::lround(c->r * c->a + s->r * (1 - c->a)));
  over.g = static_cast<int>(std::lround(c->g * c->a + s->g * (1 - c->a)));
  over.b = static_cast<int>(std::lround(c->b * c->a + s->b * (1 - c->a)));
  return contrastRatio(over, *s);
}

struct Kind {
  const char* name;
  std::function<void(EngineFixture&)> make;
  // What the ink of its texts stands on: "paper", "mask" (the box's fill)
  // or "sheet" (the element's first fill).
  const char* textsOn = "paper";
  bool fillsAreInk = false;
};

void typeText(EngineFixture& f, Point at, const char* words) {
  f.engine->setTool(ToolId::Text);
  f.press(at);
  f.release(at);
  f.engine->content.setEditedText(words);
  f.engine->content.endTextEditing();
}

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"rectangle", [](EngineFixture& f) { f.engine->setTool(ToolId::Rect), f.drag({100, 100}, {300, 200}); }},
      {"ellipse", [](EngineFixture& f) { f.engine->setTool(ToolId::Circle), f.drag({100, 100}, {300, 200}); }},
      {"hand-drawn diamond",
       [](EngineFixture& f) {
         f.engine->style.sloppiness = 2;
         f.engine->setTool(ToolId::Diamond), f.drag({100, 100}, {300, 200});
       }},
      {"pencil stroke", [](EngineFixture& f) { f.engine->setTool(ToolId::Pencil), f.drag({100, 100}, {300, 180}, 12); },
       "paper", true},
      {"line",
       [](EngineFixture& f) {
         f.engine->setTool(ToolId::Line);
         f.press({100, 100}), f.release({100, 100});
         f.press({300, 200}), f.release({300, 200});
         f.engine->keyDown({.key = "Enter"});
       }},
      {"hatch fill",
       [](EngineFixture& f) {
         f.engine->style.fill = f.engine->style.stroke;
         f.engine->style.fillHatch = "diagonal";
         f.engine->setTool(ToolId::Rect), f.drag({100, 100}, {300, 200});
         // The test platform's tiles name their size only: this one is taken as drawn.
         CanvasObject& hatched = *f.engine->canvas.objects().back();
         ASSERT_EQ(hatched.fill.kind, Paint::Kind::Pattern);
         hatched.fill.pattern->tile = std::make_shared<PictureRef>(f.platform.get(), Picture{900, 32, 32, nullptr});
       }},
      {"text", [](EngineFixture& f) { typeText(f, {100, 100}, "Ink on paper"); }},
      {"text box with a mask",
       [](EngineFixture& f) {
         // As the callout tool's first use sets it: the mask in the paper's colour.
         f.engine->style.textMask = true;
         f.engine->style.textFrame = true;
         f.engine->style.textMaskColor = f.engine->bgHex();
         typeText(f, {100, 100}, "Masked words");
       },
       "mask"},
      {"callout",
       [](EngineFixture& f) {
         f.engine->style.textMask = true;
         f.engine->style.textFrame = true;
         f.engine->style.textMaskColor = f.engine->bgHex();
         f.engine->setTool(ToolId::Callout);
         f.press({100, 300}), f.release({100, 300});
         f.move({260, 150}, 0);
         f.press({260, 150}), f.release({260, 150});
         f.engine->content.setEditedText("Said here");
         f.engine->content.endTextEditing();
       },
       "mask"},
      {"sticky note", [](EngineFixture& f) { f.engine->insertStarter("note"); }, "sheet"},
  };
  return all;
}

std::vector<Kind> arrowKinds() {
  std::vector<Kind> out;
  for (const char* cap : {"closed", "dot", "open", "none"}) {
    out.push_back({cap, [cap](EngineFixture& f) {
                     f.engine->style.arrowEndCap = cap;
                     f.engine->style.arrowStartCap = cap;
                     f.engine->setTool(ToolId::Arrow);
                     f.press({300, 200}), f.release({300, 200});
                     f.move({200, 150}, 0);
                     f.press({100, 100}), f.release({100, 100});
                   },
                   "paper", true});
  }
  return out;
}

DisplayList drawnScene(EngineFixture& f) {
  DisplayList list;
  f.engine->renderScene(list, {0, 0, 1000, 800}, 1);
  return list;
}

void expectReadable(EngineFixture& f, const Kind& kind, const std::string& where) {
  const std::string paper = f.engine->bgHex();
  const Painted p = paintedBy(drawnScene(f));
  EXPECT_FALSE(p.strokes.empty() && p.texts.empty() && p.fills.empty() && p.tints.empty() && p.patterns.empty()) << where;
  for (const auto& s : p.strokes) EXPECT_GE(contrastOn(s, paper), 3) << where << ": stroke " << s;
  for (const auto& t : p.tints) EXPECT_GE(contrastOn(t, paper), 3) << where << ": hatch " << t;
  if (kind.fillsAreInk) {
    for (const auto& c : p.fills) EXPECT_GE(contrastOn(c, paper), 3) << where << ": ink fill " << c;
  }
  std::string under = paper;
  if (std::string_view(kind.textsOn) == "mask") {
    ASSERT_FALSE(p.boxFills.empty()) << where;
    under = p.boxFills.front();
  } else if (std::string_view(kind.textsOn) == "sheet") {
    ASSERT_FALSE(p.fills.empty()) << where;
    under = p.fills.front();
  }
  for (const auto& t : p.texts) EXPECT_GE(contrastOn(t, under), 3) << where << ": text " << t << " on " << under;
}

TEST(InkOnPaper, EveryKindReadsOnEveryPaperWhateverPaperItWasMadeOn) {
  std::vector<Kind> all = kinds();
  for (Kind& k : arrowKinds()) all.push_back(std::move(k));
  for (const char* madeOn : {"quilora", "white", "blueprint", "parchment"}) {
    for (const Kind& kind : all) {
      EngineFixture f;
      f.engine->setBackground(madeOn);
      kind.make(f);
      ASSERT_GE(f.engine->count(), 1) << kind.name;
      const std::string stored = f.engine->serialize();
      for (const PaperColour& shownOn : paperColours) {
        f.engine->setBackground(std::string(shownOn.id));
        const std::string where = std::string(kind.name) + " made on " + madeOn + ", shown on " + std::string(shownOn.id);
        expectReadable(f, kind, where);
        // A mask in the colour of the paper it was made on follows the paper
        // it is shown on.
        if (std::string_view(kind.textsOn) == "mask" && isLightPaper(madeOn) != isLightPaper(shownOn.id)) {
          const Painted p = paintedBy(drawnScene(f));
          ASSERT_FALSE(p.boxFills.empty()) << where;
          EXPECT_EQ(p.boxFills.front(), shownOn.colour) << where;
        }
      }
      // Drawing on another paper changed no stored colour.
      f.engine->setBackground(madeOn);
      EXPECT_EQ(f.engine->serialize(), stored) << kind.name;
    }
  }
}

TEST(InkOnPaper, AHatchInNeutralInkIsDrawnInTheInkOfThePaper) {
  EngineFixture f;
  kinds()[5].make(f);  // the hatch, in the dark paper's pale ink
  Painted p = paintedBy(drawnScene(f));
  EXPECT_EQ(p.patterns.size(), 1u);
  EXPECT_TRUE(p.tints.empty()) << "on its own paper the tile is drawn as it is";
  f.engine->setBackground("white");
  p = paintedBy(drawnScene(f));
  ASSERT_EQ(p.tints.size(), 1u);
  EXPECT_EQ(p.tints.front(), "#24242b");
}

TEST(InkOnPaper, AStarterTitleFollowsThePaperAndWordsOnItsPanelsReadOnThem) {
  EngineFixture f;
  f.engine->setBackground("white");
  f.engine->insertStarter("kanban");
  // On the light paper it was made on, everything is drawn as stored.
  const Painted light = paintedBy(drawnScene(f));
  f.engine->setBackground("quilora");
  const Painted dark = paintedBy(drawnScene(f));
  ASSERT_EQ(light.texts.size(), dark.texts.size());
  ASSERT_FALSE(light.texts.empty());
  // The stored title colour is dark grey; on dark paper the title turns pale,
  // while a word on a light panel keeps its dark ink.
  int turned = 0, kept = 0;
  for (size_t i = 0; i < light.texts.size(); ++i) {
    if (light.texts[i] != dark.texts[i]) ++turned;
    else ++kept;
  }
  EXPECT_GT(turned, 0);
  EXPECT_GT(kept, 0);
}

TEST(InkOnPaper, TheThemeSwitchedTwiceDrawsAndStoresExactlyWhatItDidAtTheStart) {
  EngineFixture f;
  for (const Kind& kind : kinds()) kind.make(f);
  for (const Kind& kind : arrowKinds()) kind.make(f);
  const std::string stored = f.engine->serialize();
  const double drawn = drawnScene(f).digest();
  const int undoSteps = f.engine->hpos;
  const uint64_t version = f.engine->canvas.sceneVersion();
  f.engine->setBackground("white");
  // The drawing area makes its tiles again: their ink changed.
  EXPECT_GT(f.engine->canvas.sceneVersion(), version);
  EXPECT_NE(drawnScene(f).digest(), drawn);
  f.engine->setBackground("quilora");
  EXPECT_EQ(f.engine->serialize(), stored);
  EXPECT_EQ(drawnScene(f).digest(), drawn);
  // The switch is no step of the history: an undo takes back the last drawing.
  EXPECT_EQ(f.engine->hpos, undoSteps);
}

TEST(InkOnPaper, ARegionPictureTakesTheInkOfItsOwnBackground) {
  EngineFixture f;
  f.engine->setTool(ToolId::Rect);
  f.drag({100, 100}, {300, 200});
  auto strokeOf = [&](const std::string& background) {
    f.engine->canvas.backgroundColor = background;
    f.engine->beginRegionRender({0, 0, 400, 300}, 1);
    while (f.engine->stepRegionRender(1e9) == 0) {
    }
    // The elements were drawn into the list the last step handed on.
    const auto& raster = f.platform->rasters.back();
    return paintedBy(raster.ops, raster.strings).strokes;
  };
  ASSERT_EQ(strokeOf("#ffffff"), std::vector<std::string>{"#24242b"});
  // Drawn clear (a thumbnail), the ink follows the paper.
  ASSERT_EQ(strokeOf("transparent"), std::vector<std::string>{"#f0f0f4"});
}

}  // namespace
}  // namespace qs

namespace qs {
namespace {

std::shared_ptr<Rect> filledBox(double left, double top, double w, double h, const char* fill) {
  auto r = std::make_shared<Rect>();
  r->originX = OriginX::Left;
  r->originY = OriginY::Top;
  r->left = left, r->top = top, r->width = w, r->height = h;
  r->strokeWidth = 0;
  r->fill = Paint::colour(fill);
  return r;
}

std::shared_ptr<Text> wordsAt(double x, double y) {
  auto t = std::make_shared<IText>();
  t->left = x, t->top = y, t->width = 20, t->height = 10;
  t->text = "ab";
  return t;
}

TEST(TextSurfaces, EachTextStandsOnTheTopmostCoveringFillBelowIt) {
  const std::vector<ObjectPtr> objects = {
      filledBox(0, 0, 1e6, 1e6, "#ffffff"),     // a light sheet under everything
      filledBox(100, 100, 200, 200, "#1b1c24"),  // a dark panel on it
      filledBox(0, 0, 1e300, 0, "#000000"),      // a line of a box that no grid can hold
      filledBox(std::nan(""), 0, 10, 10, "#000000"),
      filledBox(4000, 4000, 100, 100, "rgba(0,0,0,0.2)"),  // too faint to stand on
      wordsAt(200, 200),
      wordsAt(4050, 4050),
      wordsAt(1e13, 1e13),
      filledBox(190, 190, 20, 20, "#ffffff"),  // above the first words: not under them
  };
  const TextSurfaces surfaces(objects, InkRule::onPaper("#000000"));
  EXPECT_EQ(surfaces.under(5), std::optional<bool>(false));
  EXPECT_EQ(surfaces.under(6), std::optional<bool>(true));
  EXPECT_EQ(surfaces.under(7), std::nullopt);
  EXPECT_EQ(surfaces.under(0), std::nullopt);  // not a text
  // Without a rule nothing is looked up.
  EXPECT_EQ(TextSurfaces(objects, InkRule()).under(5), std::nullopt);
}

}  // namespace
}  // namespace qs
