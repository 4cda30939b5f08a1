/*
 * Checks sticky notes from their building to their editing: the three group members and their
 * places, the fitting of the font to the note's height, the cut of long text, recolouring, and the
 * double click that asks for an editor. Most cases put a note on an engine's canvas through a
 * shared helper, call an engine operation, then read the group's members directly. The history
 * size, taken before a call, tells whether that call recorded a step. Notes inside another group
 * and the read-only view must leave text and colour as they were.
 */
#include <gtest/gtest.h>

#include "canvas/group.h"
#include "canvas/text.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// The note must be a group, since the cast is unchecked. The throw makes a note without a text box
// fail its test instead of returning a dangling reference.
const Textbox& textOf(const CanvasObject& note) {
  for (const auto& m : static_cast<const Group&>(note).objects()) {
    if (m->type() == ObjectType::Textbox) return static_cast<const Textbox&>(*m);
  }
  throw std::runtime_error("no text");
}

// A note of w x h on the canvas, as the starters add it.
ObjectPtr addNote(EngineFixture& f, double w = 208, double h = 172) {
  ObjectPtr note = buildNote(f.platform.get(), "", 0, 0, "#eed48c", w, h);
  f.engine->tagStarterObject(*note, "note");
  f.engine->canvas.add(note);
  f.engine->commit();
  return note;
}

// Gives n short lines joined by n - 1 breaks, none long enough to wrap. For 0 it still gives one
// "a", so the empty case below passes its own empty string.
std::string lines(int n) {
  std::string out = "a";
  for (int i = 1; i < n; ++i) out += "\na";
  return out;
}

TEST(Notes, StructureOfANote) {
  EngineFixture f;
  ObjectPtr note = buildNote(f.platform.get(), "Hi", 100, 50, "#c8b8ed");
  const auto& g = static_cast<const Group&>(*note);
  EXPECT_EQ(g.strategy, LayoutStrategy::Fixed);
  ASSERT_EQ(g.objects().size(), 3u);
  EXPECT_EQ(g.objects()[0]->type(), ObjectType::Rect);
  EXPECT_EQ(g.objects()[0]->fill.text, "#c8b8ed");
  EXPECT_EQ(g.objects()[2]->type(), ObjectType::Polygon);
  const Box box = note->boundingBox();
  EXPECT_NEAR(box.left, 100, 1e-9);
  EXPECT_NEAR(box.top, 50, 1e-9);
  EXPECT_NEAR(box.width, 208, 1e-9);
  EXPECT_NEAR(box.height, 172, 1e-9);
  const Box text = g.objects()[1]->boundingBox();
  // The text starts 20 units in from the note's corner at (100, 50) and loses 20 on both sides:
  // 208 - 40 = 168.
  EXPECT_NEAR(text.left, 120, 1e-9);
  EXPECT_NEAR(text.top, 70, 1e-9);
  EXPECT_EQ(textOf(*note).width, 168);
  EXPECT_EQ(textOf(*note).fontFamily, "Patrick Hand");
  const Box fold = g.objects()[2]->boundingBox();
  // The fold is a 20-unit corner at the bottom right, so it starts at 208 - 20 = 188 and 172 - 20
  // = 152 from the note's corner.
  EXPECT_NEAR(fold.left, 100 + 188, 1e-9);
  EXPECT_NEAR(fold.top, 50 + 152, 1e-9);
  for (const auto& m : g.objects()) EXPECT_FALSE(m->props.has(SceneProp::qsId));
}

TEST(Notes, TextFitsEachNoteSizeByFontSteps) {
  // n lines at size s are 1.13 s (1.15 (n - 1) + 1) tall; the limit is the
  // note's height less 44.
  struct Case {
    double w, h;
    int lines;
    double size;
  };
  // Each size is the largest whole step that fits. Five lines in a height of 172 take 6.328 per
  // font unit: 21 gives 132.9, over 128, while 20 gives 126.6.
  const Case cases[] = {
      {208, 172, 4, 25},   // 125.7 fits 128
      {208, 172, 5, 20},   // 6.328 s <= 128
      {230, 200, 5, 24},   // <= 156
      {157, 160, 4, 23},   // 5.0285 s <= 116
      {157, 160, 5, 18},
      {208, 172, 12, 10},  // still too tall at 10: stays at 10
      {208, 172, 0, 25},   // empty
  };
  for (const Case& c : cases) {
    EngineFixture f;
    ObjectPtr note = addNote(f, c.w, c.h);
    const size_t before = f.engine->history.size();
    f.engine->updateNoteText(note.get(), c.lines ? lines(c.lines) : "");
    EXPECT_EQ(textOf(*note).fontSize, c.size) << c.w << "x" << c.h << " " << c.lines;
    EXPECT_EQ(f.engine->history.size(), before + (c.lines ? 1 : 0));  // an empty text changes nothing
    EXPECT_EQ(note->height, c.h);  // the note never grows
  }
}

TEST(Notes, FittingStartsAgainAtFullSizeAndIgnoresTheScale) {
  EngineFixture f;
  ObjectPtr note = addNote(f);
  // The limit is still 172 - 44 = 128 in the note's own units, so doubling the scale leaves the
  // result at 20.
  note->scaleX = note->scaleY = 2;
  f.engine->updateNoteText(note.get(), lines(5));
  EXPECT_EQ(textOf(*note).fontSize, 20);
  // The second fit must climb back from 20 to 25, which shows that fitting does not start from the
  // size the last text left.
  f.engine->updateNoteText(note.get(), "short");
  EXPECT_EQ(textOf(*note).fontSize, 25);
  EXPECT_EQ(f.engine->noteText(*note), "short");
}

TEST(Notes, TextIsCutToItsLimitOnACharacterBoundary) {
  EngineFixture f;
  ObjectPtr note = addNote(f);
  const std::string a239(239, 'a');
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct Case {
    std::string text, kept;
  };
  // With a limit of 240 units, 239 letters leave room for one more: é fits, although it takes two
  // bytes, but the emoji needs two units and is dropped whole.
  const Case cases[] = {
      {std::string(241, 'b'), std::string(240, 'b')},
      {a239 + emoji, a239},               // the pair would end at unit 241
      {std::string(238, 'a') + emoji, std::string(238, 'a') + emoji},
      {a239 + "\xC3\xA9" + "x", a239 + "\xC3\xA9"},  // é is one unit
  };
  for (const Case& c : cases) {
    f.engine->updateNoteText(note.get(), c.text);
    EXPECT_EQ(f.engine->noteText(*note), c.kept);
  }
}

TEST(Notes, RecolouringAndTheirRefusals) {
  EngineFixture f;
  ObjectPtr note = addNote(f);
  // This refers into the note's own member list, so it is read before the undo and not after it.
  const auto& paper = static_cast<const Group&>(*note).objects()[0];
  f.engine->recolorNote(note.get(), "#b5d6c3");
  EXPECT_EQ(paper->fill.text, "#b5d6c3");
  EXPECT_EQ(f.engine->serialize().find("#eed48c"), std::string::npos);
  f.engine->undo();
  EXPECT_NE(f.engine->serialize().find("#eed48c"), std::string::npos);

  // A note inside a user group, or the read-only view: nothing, no step.
  EngineFixture g;
  ObjectPtr inner = buildNote(g.platform.get(), "inside", 0, 0, "#eed48c");
  auto group = std::make_shared<Group>();
  group->addMembers({inner});
  group->fitToMembers();
  g.engine->canvas.add(group);
  g.engine->commit();
  const size_t before = g.engine->history.size();
  g.engine->recolorNote(inner.get(), "#b5d6c3");
  g.engine->updateNoteText(inner.get(), "changed");
  EXPECT_EQ(static_cast<const Group&>(*inner).objects()[0]->fill.text, "#eed48c");
  EXPECT_EQ(g.engine->noteText(*inner), "inside");
  EXPECT_EQ(g.engine->history.size(), before);

  // This note lies directly on the canvas, so only the read-only view can be the reason for the
  // refusals below.
  ObjectPtr top = addNote(g);
  g.engine->setViewOnly(true);
  g.engine->recolorNote(top.get(), "#b5d6c3");
  g.engine->updateNoteText(top.get(), "changed");
  EXPECT_EQ(static_cast<const Group&>(*top).objects()[0]->fill.text, "#eed48c");
  EXPECT_EQ(g.engine->noteText(*top), "");
}

TEST(Notes, ADoubleClickAsksForTheEditor) {
  EngineFixture f;
  ObjectPtr note = addNote(f);
  // With its origin at the top left, the note now spans 100 to 308 across and 100 to 272 down, so
  // the click at (150, 150) lands inside it.
  note->left = 100;
  note->top = 100;
  CanvasObject* asked = nullptr;
  f.engine->onEditNote = [&](CanvasObject* n) { asked = n; };
  f.engine->setTool("select");
  f.engine->doubleClick(f.at({150, 150}));
  EXPECT_EQ(asked, note.get());
}

}  // namespace
}  // namespace qs
