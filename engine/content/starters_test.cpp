/*
 * Checks the ready-made drawings the engine can build, first as bare lists of elements and then as
 * inserted content of a scene. The first three tests call buildStarter, which hands back elements,
 * and pin down their order, ids, bindings, colours and arrow ends. The last two call insertStarter
 * and look at what it does to the zoom, the selection, the history and the placement. Elements are
 * picked out by index, so the sequences in the case table are also the key to numbers such as
 * gantt[23]: reordering a starter breaks the later tests too.
 */
#include <gtest/gtest.h>

#include <set>

#include "canvas/group.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

std::vector<std::string> kinds(const std::vector<ObjectPtr>& elements) {
  std::vector<std::string> out;
  for (const auto& o : elements) out.emplace_back(o->props.text(SceneProp::qsKind));
  return out;
}

// repeat({"rect", "text"}, 3) gives six entries, rect and text in turn; an n of zero gives an
// empty list.
std::vector<std::string> repeat(std::vector<std::string> part, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(Starters, EachStarterBuildsItsElementsWithIdsAndBindingsInside) {
  const std::vector<std::string> T{"text"};
  struct Case {
    const char* id;
    // Compared as a sequence, so a starter with the right elements in another order fails.
    std::vector<std::string> kinds;
    int bound;  // arrow ends bound
    // Counts elements that carry a label record, not all texts: flow has eight texts, but only
    // three are labels.
    int labels;
  };
  const Case cases[] = {
      {"note", {"note"}, 0, 0},
      {"flow", join({{"text", "text"}, repeat({"rect", "text"}, 3), {"arrow", "arrow"}, repeat(T, 3)}), 4, 3},
      {"brainstorm", join({{"text", "text", "cloud", "text"}, repeat({"arrow"}, 3), repeat({"note"}, 3)}), 0, 1},
      {"kanban", join({{"text", "text"}, repeat({"rect", "text"}, 3), repeat({"note"}, 3)}), 0, 0},
      {"weekly", join({{"text", "text"}, repeat({"rect", "text", "note"}, 5)}), 0, 0},
      {"wireframe",
       join({{"text", "text", "rect", "rect", "text", "text", "text", "text", "rect", "text", "rect", "arrow", "arrow"},
             repeat({"rect", "text"}, 3)}),
       0, 0},
      {"gantt",
       join({repeat(T, 3), repeat({"text", "line"}, 6), repeat({"text", "rect"}, 4), repeat({"arrow"}, 3),
             {"text", "diamond", "text", "text"}}),
       6, 0},
      {"decision",
       join({{"text", "text", "rect", "text", "diamond", "text", "rect", "text", "cloud", "text"},
             {"arrow", "arrow", "text", "arrow", "text", "arrow", "text"}}),
       8, 7},
  };
  // A starter added to the table without a case here fails at once, before any case is run.
  ASSERT_EQ(std::size(cases), starterTemplates.size());
  for (const Case& c : cases) {
    EngineFixture f;
    const auto built = f.engine->buildStarter(c.id, true);
    EXPECT_EQ(kinds(built), c.kinds) << c.id;
    std::set<std::string> ids;
    for (const auto& o : built) {
      const std::string id(o->props.text(SceneProp::qsId));
      EXPECT_EQ(id.size(), 10u) << c.id;
      ids.insert(id);
      EXPECT_FALSE(o->props.has(SceneProp::qsFillColor)) << c.id;
    }
    // The set drops duplicates, so equal sizes mean that no two elements share an id.
    EXPECT_EQ(ids.size(), built.size()) << c.id;
    int bound = 0, labels = 0;
    for (const auto& o : built) {
      // Both ends of an arrow count separately: flow's two arrows give 4 when each is bound at
      // both ends, and gantt's three give 6.
      for (SceneProp end : {SceneProp::qsStartBind, SceneProp::qsEndBind}) {
        if (const Json* b = o->props.get(end)) {
          ++bound;
          // A binding must name an element of the same build, since an id from elsewhere would
          // leave the arrow tied to nothing in the starter.
          EXPECT_TRUE(ids.count(b->find("id")->asString())) << c.id;
        }
      }
      if (const Json* l = o->props.get(SceneProp::qsLabel)) {
        ++labels;
        EXPECT_TRUE(ids.count(l->find("targetId")->asString())) << c.id;
      }
    }
    EXPECT_EQ(bound, c.bound) << c.id;
    EXPECT_EQ(labels, c.labels) << c.id;
  }
  EngineFixture f;
  // An unknown id yields an empty list rather than a failure.
  EXPECT_TRUE(f.engine->buildStarter("nothing", true).empty());
}

TEST(Starters, ColoursFollowThePaper) {
  EngineFixture f;
  const auto light = f.engine->buildStarter("flow", true);
  const auto dark = f.engine->buildStarter("flow", false);
  // Index 2 is flow's first rect, after the two opening texts. Its fill changes with the paper
  // while its stroke is the same on both.
  EXPECT_EQ(light[2]->fill.text, "#ede7ff");
  EXPECT_EQ(dark[2]->fill.text, "#302644");
  EXPECT_EQ(light[2]->stroke.text, "#b6a0fa");
  EXPECT_EQ(dark[2]->stroke.text, "#b6a0fa");
  EXPECT_EQ(light[0]->fill.text, "#30323d");
  EXPECT_EQ(dark[1]->fill.text, "#93939f");
  const auto gantt = f.engine->buildStarter("gantt", false);
  // Index 16 is the first rect: three texts, six text and line pairs and one more text come before
  // it. Index 4 is the first line.
  EXPECT_EQ(gantt[16]->fill.text, "#b6a0fa30");
  EXPECT_EQ(gantt[4]->opacity, 0.3);
  // The quick sticky in green.
  const auto sticky = f.engine->buildStarter("note", true, "#b5d6c3");
  EXPECT_EQ(static_cast<const Group&>(*sticky[0]).objects()[0]->fill.text, "#b5d6c3");
  EXPECT_NEAR(sticky[0]->boundingBox().width, 230, 1e-9);
  EXPECT_NEAR(sticky[0]->boundingBox().height, 200, 1e-9);
}

TEST(Starters, BoundArrowsEndOnTheirAnchors) {
  EngineFixture f;
  const auto gantt = f.engine->buildStarter("gantt", true);
  // Three texts, six text and line pairs and four text and rect pairs fill 0 to 22, so 23 is the
  // first arrow.
  const Json* a = gantt[23]->props.get(SceneProp::qsArrow);
  ASSERT_TRUE(a);
  EXPECT_NEAR(a->find("x1")->asNumber(), 395.5, 1e-9);
  EXPECT_NEAR(a->find("y1")->asNumber(), 203, 1e-9);
  EXPECT_NEAR(a->find("x2")->asNumber(), 368.5, 1e-9);
  EXPECT_NEAR(a->find("y2")->asNumber(), 281, 1e-9);
  EXPECT_EQ(gantt[23]->props.get(SceneProp::qsStartBind)->find("point")->asString(), "right");
}

TEST(Starters, InsertionCentresOnTheViewAndFitsAnEmptyScene) {
  EngineFixture f;
  f.engine->insertStarter("kanban");
  ASSERT_EQ(f.engine->count(), 11);
  EXPECT_NE(f.engine->getZoom(), 1);  // framed by fitAll
  EXPECT_TRUE(f.engine->getSelection().empty());
  EXPECT_EQ(f.engine->history.size(), 2u);

  // Into a scene with content the view stays; a second insertion lies
  // exactly on the first, with other ids.
  const Matrix view = f.engine->canvas.viewportTransform();
  // The scene point that insertion is expected to centre on; it is read after kanban has been
  // framed, because the framing changes the mapping.
  const Point centre = f.engine->canvas.sceneFromLocal({500, 400});
  f.engine->insertStarter("flow");
  f.engine->insertStarter("flow");
  EXPECT_EQ(f.engine->canvas.viewportTransform().e, view.e);
  EXPECT_EQ(f.engine->getZoom(), view.a);
  const auto& objects = f.engine->canvas.objects();
  ASSERT_EQ(objects.size(), 11u + 26u);
  BoundsBuilder b;
  // Kanban fills 0 to 10, the first flow 11 to 23 and the second 24 to 36, so i + 13 is the same
  // element in the second copy.
  for (size_t i = 11; i < 24; ++i) {
    const Box box = objects[i]->boundingBox();
    b.add({box.left, box.top});
    b.add({box.right(), box.bottom()});
    // The second copy: same place, other id.
    EXPECT_NEAR(objects[i + 13]->left, objects[i]->left, 1e-9);
    EXPECT_NE(objects[i + 13]->props.text(SceneProp::qsId), objects[i]->props.text(SceneProp::qsId));
  }
  const Box all = b.box();
  // The labels are laid at the commit; the boxes and texts centre the rest.
  EXPECT_NEAR(all.left + all.width / 2, centre.x, 100);
  EXPECT_NEAR(all.top + all.height / 2, centre.y, 100);
  // Arrow ends moved with their arrows.
  const Json* arrow = objects[11 + 8]->props.get(SceneProp::qsArrow);
  EXPECT_NE(arrow->find("x1")->asNumber(), 215);
}

TEST(Starters, TheQuickStickyIsSelectedAndLeavesTheView) {
  EngineFixture f;
  f.engine->insertStarter("note", "#b5d6c3");
  ASSERT_EQ(f.engine->count(), 1);
  // The scene was empty here as well, yet the zoom stays 1: the sticky is not framed as kanban is.
  EXPECT_EQ(f.engine->getZoom(), 1);
  ASSERT_EQ(f.engine->getSelection().size(), 1u);
  const Box box = f.engine->getSelection()[0]->boundingBox();
  EXPECT_NEAR(box.left + box.width / 2, 500, 1e-9);
  EXPECT_NEAR(box.top + box.height / 2, 400, 1e-9);

  EngineFixture g;
  g.engine->setViewOnly(true);
  g.engine->insertStarter("flow");
  // View-only is lifted before the unknown id is tried, so that only the id can stop the second
  // insertion. The count of 0 then covers both refusals.
  g.engine->setViewOnly(false);
  g.engine->insertStarter("nothing");
  EXPECT_EQ(g.engine->count(), 0);
}

}  // namespace
}  // namespace qs
