// The records a snapshot takes as kept: after every kind of edit, the
// history's step, the written scene and their digests are those of every
// element written afresh, and a gesture whose changes the canvas was told
// of writes only the records of the elements it changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "canvas/text.h"
#include "common/hasher.h"
#include "connectors/anchors.h"
#include "connectors/arrow_geometry.h"
#include "core/test_engine.h"
#include "document/scene_json.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// Every snapshot of every test of this program is checked against the
// scene written afresh, and every update of the canvas's index, bounds and
// censuses that follows told changes against one made from every element.
class CheckedShortcuts : public ::testing::Environment {
 public:
  void SetUp() override {
    DrawingEngine::checkSnapshots = true;
    InteractiveCanvas::checkToldChanges = true;
  }
};
const auto* const kCheckedShortcuts = ::testing::AddGlobalTestEnvironment(new CheckedShortcuts);

// The scene's snapshot with every record written afresh from its element,
// its digest taken from the values written, as if no record were kept.
SceneSnapshot writtenAfresh(const DrawingEngine& engine) {
  return sceneSnapshot(engine.canvas.objects(), [](const CanvasObject& o) {
    auto entry = std::make_shared<RecordEntry>();
    const std::string text = elementRecordText(o);
    Hasher hasher;
    JsonWriter w(hasher);
    writeElementRecord(w, o);
    entry->hash = hasher.digest();
    entry->packed = text;  // compared by text below, never unpacked
    entry->bytes = text.size();
    entry->utf16Units = utf16Length(text);
    return std::shared_ptr<const RecordEntry>(entry);
  });
}

void expectSameAsAfresh(const SceneSnapshot& kept, const SceneSnapshot& afresh, const std::string& what) {
  ASSERT_EQ(kept.records.size(), afresh.records.size()) << what;
  EXPECT_EQ(kept.utf16Units, afresh.utf16Units) << what;
  for (size_t i = 0; i < kept.records.size(); ++i) {
    EXPECT_EQ(kept.records[i]->text(), afresh.records[i]->packed) << what << ", record " << i;
    EXPECT_TRUE(kept.records[i]->hash == afresh.records[i]->hash) << what << ", digest of record " << i;
    EXPECT_EQ(kept.records[i]->bytes, afresh.records[i]->bytes) << what << ", record " << i;
  }
}

// The history's step and the written scene are the scene as it stands.
void expectCurrent(DrawingEngine& engine, const std::string& what) {
  const SceneSnapshot afresh = writtenAfresh(engine);
  ASSERT_GE(engine.hpos, 0);
  expectSameAsAfresh(engine.history[static_cast<size_t>(engine.hpos)], afresh, what + ": history step");
  expectSameAsAfresh(engine.writtenScene(), afresh, what + ": written scene");
}

// Shape A (filled, so that a press anywhere on it takes it) with an arrow
// bound from its right side to shape B's left side, shape C apart, and a
// text.
struct Scene : EngineFixture {
  std::shared_ptr<Rect> a = addRect(0, 0, 80, 60, "#c8c8d0");
  std::shared_ptr<Rect> b = addRect(300, 0, 80, 60, "#c8c8d0");
  std::shared_ptr<Rect> c = addRect(0, 300, 80, 60, "#c8c8d0");
  std::shared_ptr<IText> text;

  Scene() {
    ArrowOptions o;
    const Point tail = connectionPoint(*a, "right"), head = connectionPoint(*b, "left");
    o.x1 = tail.x;
    o.y1 = tail.y;
    o.x2 = head.x;
    o.y2 = head.y;
    o.stroke = "#f0f0f4";
    o.sloppiness = 1;
    auto arrow = buildArrow(o);
    engine->tag(*arrow, "arrow");
    arrow->props.set(SceneProp::qsStartBind, Json::object({{"id", Json(id(*a))}, {"point", "right"}}));
    arrow->props.set(SceneProp::qsEndBind, Json::object({{"id", Json(id(*b))}, {"point", "left"}}));
    engine->canvas.add(arrow);
    text = std::make_shared<IText>();
    text->text = "words";
    text->left = 300;
    text->top = 300;
    engine->tag(*text, "text");
    engine->canvas.add(text);
    engine->commit();
    engine->canvas.discardActiveObject();
  }

  static std::string id(const CanvasObject& o) { return std::string(o.props.text(SceneProp::qsId)); }
  static Point shifted(Point p, double dx, double dy) { return {p.x + dx, p.y + dy}; }
  CanvasObject* byId(const std::string& value) const { return engine->findById(value); }
  Point centreOf(const std::string& value) const { return byId(value)->boundingBox().center(); }
};

TEST(RecordMarks, EveryKindOfEditLeavesTheHistoryAndTheNextGestureAsWrittenAfresh) {
  struct Case {
    const char* edit;
    std::function<void(Scene&)> apply;
  };
  const std::vector<Case> cases = {
      {"a property change", [](Scene& f) {
         f.engine->selectObjects({f.c});
         f.engine->applyStyleToSelection(Json::object({{"stroke", "#e03131"}, {"strokeWidth", 6}}));
         f.engine->canvas.discardActiveObject();
       }},
      {"a move", [](Scene& f) { f.drag(f.centreOf(Scene::id(*f.c)), Scene::shifted(f.centreOf(Scene::id(*f.c)), 30, 20)); }},
      {"a nudge", [](Scene& f) {
         f.engine->selectObjects({f.b});
         f.engine->nudge(10, 5);
         f.engine->canvas.discardActiveObject();
       }},
      {"a text edit", [](Scene& f) {
         f.engine->content.editText(f.text.get(), true);
         f.engine->content.setEditedText("other words");
         f.engine->content.endTextEditing();
       }},
      {"an undo", [](Scene& f) {
         f.drag(f.centreOf(Scene::id(*f.b)), Scene::shifted(f.centreOf(Scene::id(*f.b)), 0, 40));
         f.engine->undo();
       }},
      {"a redo", [](Scene& f) {
         f.drag(f.centreOf(Scene::id(*f.b)), Scene::shifted(f.centreOf(Scene::id(*f.b)), 0, 40));
         f.engine->undo();
         f.engine->redo();
       }},
      {"a load", [](Scene& f) {
         f.c->left += 50;
         const std::string text = sceneText(f.engine->canvas.objects());
         f.engine->loadSceneJSON(text);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.edit);
    Scene f;
    const std::string aId = Scene::id(*f.a), bId = Scene::id(*f.b);
    k.apply(f);
    ASSERT_NO_FATAL_FAILURE(expectCurrent(*f.engine, std::string("after ") + k.edit));
    const std::string edited = f.engine->serialize();
    // A's move drags the arrow bound to it along: the gesture's commit
    // writes the records of those two alone.
    const Point from = f.centreOf(aId);
    f.drag(from, Scene::shifted(from, -40, 90));
    ASSERT_NO_FATAL_FAILURE(expectCurrent(*f.engine, std::string("the move after ") + k.edit));
    EXPECT_EQ(f.engine->lastSnapshotWrites(), 2u);
    EXPECT_NEAR(f.byId(aId)->left, -40, 1e-9);
    const std::string moved = f.engine->serialize();
    f.engine->undo();
    EXPECT_EQ(f.engine->serialize(), edited);
    ASSERT_NO_FATAL_FAILURE(expectCurrent(*f.engine, std::string("undone after ") + k.edit));
    f.engine->redo();
    EXPECT_EQ(f.engine->serialize(), moved);
    ASSERT_NO_FATAL_FAILURE(expectCurrent(*f.engine, std::string("redone after ") + k.edit));
  }
}

// Each gesture of the select tool: what it writes at its commit is the
// records of the elements it changed, and what it commits is the scene.
TEST(RecordMarks, AGestureWritesTheRecordsOfWhatItChanged) {
  struct Case {
    const char* gesture;
    std::function<void(Scene&)> make;
    size_t writes;
    bool newStep = true;
  };
  // The frame's handles in scene units: a corner, and the turn handle
  // 28 px above the top edge at zoom 1.
  const auto corner = [](Scene& f) { return (*f.engine->canvas.selectionCorners())[2]; };
  const auto turnHandle = [](Scene& f) {
    const auto c = *f.engine->canvas.selectionCorners();
    return Point{(c[0].x + c[1].x) / 2, c[0].y - 28};
  };
  const std::vector<Case> cases = {
      {"a shape bound to nothing", [](Scene& f) { f.drag({40, 330}, {90, 350}); }, 1},
      {"a shape its arrow follows", [](Scene& f) { f.drag({40, 30}, {60, 120}); }, 2},
      {"a shape lined up with a neighbour (a guide comes and goes)", [](Scene& f) {
         const size_t elements = f.engine->canvas.objects().size();
         f.press({40, 330});
         f.move({700, 32});
         EXPECT_GT(f.engine->canvas.objects().size(), elements);
         EXPECT_EQ(f.c->top, 0);
         f.release({700, 32});
         EXPECT_EQ(f.engine->canvas.objects().size(), elements);
       }, 1},
      {"a shape scaled by a corner", [&](Scene& f) {
         f.engine->selectObjects({f.a});
         const Point at = corner(f);
         f.drag(at, Scene::shifted(at, 30, 20));
       }, 2},
      {"a shape turned", [&](Scene& f) {
         f.engine->selectObjects({f.a});
         const Point at = turnHandle(f);
         f.drag(at, Scene::shifted(at, 40, 10));
       }, 2},
      {"three shapes selected together", [](Scene& f) {
         f.engine->selectObjects({f.a, f.b, f.c});
         f.drag({40, 30}, {70, 50});
       }, 4},
      {"the arrow itself, which its ends bring back", [](Scene& f) {
         const std::string arrow = Scene::id(*f.engine->canvas.objects()[3]);
         f.press({190, 30});
         ASSERT_EQ(f.engine->getSelection().size(), 1u);
         EXPECT_EQ(Scene::id(*f.engine->getSelection()[0]), arrow);
         f.move({190, 80});
         EXPECT_NEAR(f.centreOf(arrow).y, 80, 3);
         f.release({190, 80});
         EXPECT_NEAR(f.centreOf(arrow).y, 30, 3);
       }, 1, false},
      {"a shape its arrow follows nudged by the keys", [](Scene& f) {
         f.engine->selectObjects({f.b});
         f.engine->nudge(10, 5);
       }, 2},
      {"three shapes nudged together", [](Scene& f) {
         f.engine->selectObjects({f.a, f.b, f.c});
         f.engine->nudge(0, -1);
       }, 4},
      {"a shape bound to nothing flipped", [](Scene& f) {
         f.engine->selectObjects({f.c});
         f.engine->flipSelection("v");
       }, 1},
      {"a shape its arrow follows flipped", [](Scene& f) {
         f.engine->selectObjects({f.a});
         f.engine->flipSelection("h");
       }, 2},
      {"two shapes aligned, the one that moves with its arrow", [](Scene& f) {
         f.engine->selectObjects({f.b, f.c});
         f.engine->align("left");
         EXPECT_EQ(f.b->left, 0);
       }, 2},
      {"three shapes spread out", [](Scene& f) {
         f.c->left = 40;
         f.engine->commit();
         f.engine->selectObjects({f.a, f.b, f.c});
         f.engine->distribute("horizontal");
         EXPECT_NEAR(f.c->left, 150, 1e-9);
       }, 1},
      {"a shape bound to nothing deleted", [](Scene& f) {
         f.engine->selectObjects({f.c});
         f.engine->deleteSelection();
         EXPECT_EQ(f.engine->canvas.indexOf(f.c.get()), -1);
       }, 0},
      {"the shape an arrow starts from deleted, the arrow let go", [](Scene& f) {
         f.engine->selectObjects({f.a});
         f.engine->deleteSelection();
         EXPECT_FALSE(f.engine->canvas.objects()[2]->props.has(SceneProp::qsStartBind));
       }, 1},
      {"a shape duplicated", [](Scene& f) {
         f.engine->selectObjects({f.c});
         f.engine->duplicateSelection();
         EXPECT_EQ(f.engine->canvas.objects().size(), 6u);
       }, 1},
      {"a shape and a text grouped", [](Scene& f) {
         f.engine->selectObjects({f.c, f.text});
         f.engine->group();
         EXPECT_EQ(f.engine->canvas.objects().size(), 4u);
       }, 1},
      {"a group let go", [](Scene& f) {
         f.engine->selectObjects({f.c, f.text});
         f.engine->group();
         f.engine->ungroup();
         EXPECT_EQ(f.engine->canvas.objects().size(), 5u);
       }, 2},
      {"a shape brought to the front", [](Scene& f) {
         f.engine->selectObjects({f.a});
         f.engine->zorder("front");
         EXPECT_EQ(f.engine->canvas.objects().back(), f.a);
       }, 0},
      {"a labelled shape", [](Scene& f) {
         f.engine->editAttachedLabel(f.c.get());
         f.engine->content.setEditedText("a label");
         f.engine->content.endTextEditing();
         f.engine->canvas.discardActiveObject();
         f.engine->writtenScene();
         f.drag({10, 305}, {60, 325});
       }, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.gesture);
    Scene f;
    const int steps = f.engine->hpos;
    k.make(f);
    if (k.newStep) {
      EXPECT_GT(f.engine->hpos, steps);
    } else {
      EXPECT_EQ(f.engine->hpos, steps);
    }
    ASSERT_NO_FATAL_FAILURE(expectCurrent(*f.engine, k.gesture));
    EXPECT_EQ(f.engine->lastSnapshotWrites(), k.writes);
    // The upkeep of the whole scene finds nothing left to do.
    const std::string committed = f.engine->serialize();
    f.engine->commit();
    EXPECT_EQ(f.engine->connectors.lastPassChanges(), 0);
    EXPECT_EQ(f.engine->serialize(), committed);
  }
}

// A stored scene without connectors needs nothing from a commit's upkeep
// once loaded: the first drag after the load writes one record and visits
// no connector.
TEST(RecordMarks, TheFirstDragAfterALoadWritesOnlyItsShape) {
  EngineFixture stored;
  for (int i = 0; i < 3; ++i) stored.addRect(i * 200.0, 0, 80, 60, "#c8c8d0");
  EngineFixture f;
  f.engine->loadSceneJSON(sceneText(stored.engine->canvas.objects()));
  ASSERT_EQ(f.engine->count(), 3);
  f.drag({240, 30}, {260, 130});
  EXPECT_NEAR(f.engine->canvas.objects()[1]->top, 100, 1e-9);
  EXPECT_EQ(f.engine->lastSnapshotWrites(), 1u);
  EXPECT_EQ(f.engine->connectors.lastPassVisits(), 0);
  expectCurrent(*f.engine, "after the drag");
}

// The autosave may read the scene while a gesture is under way; what it
// reads and what the gesture then commits are the scene as it stands.
TEST(RecordMarks, TheSceneReadInTheMiddleOfAGestureIsTheSceneThen) {
  Scene f;
  f.press({40, 30});
  f.move({50, 60});
  expectSameAsAfresh(f.engine->writtenScene(), writtenAfresh(*f.engine), "during the move");
  EXPECT_EQ(f.engine->lastSnapshotWrites(), 2u);
  f.move({70, 90});
  f.release({70, 90});
  expectCurrent(*f.engine, "after the move");
  EXPECT_EQ(f.engine->lastSnapshotWrites(), 2u);
}

// A change of an element that nobody tells the canvas of, followed by told
// changes of another, leaves something kept that is not the scene: the
// checks find it, whichever reads it first.
TEST(RecordMarksDeathTest, TheChecksFindAChangeTheCanvasWasNotToldOf) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    std::function<void(Scene&)> untoldThenRead;
    const char* found;
  };
  const auto toldOfA = [](Scene& f) {
    InteractiveCanvas::ChangesTold scope(f.engine->canvas);
    f.engine->canvas.elementChanged(*f.a);
  };
  const Case cases[] = {
      {"a new fill, then a gesture's commit",
       [](Scene& f) {
         f.b->fill = Paint::colour("#123456");
         f.drag({40, 330}, {90, 350});
       },
       "snapshot record 1 is not the record of element 1 as it stands"},
      {"a move, then a search of the index",
       [&](Scene& f) {
         f.engine->canvas.objectsTouching({0, 0, 10, 10});
         f.b->top += 5;
         toldOfA(f);
         f.engine->canvas.objectsTouching({0, 0, 10, 10});
       },
       "the index's place of element 1 is not the one of element 1 as it stands"},
      {"a new kind, then the overlay",
       [&](Scene& f) {
         DisplayList out;
         f.engine->renderOverlay(out, 1);
         f.b->props.set(SceneProp::qsKind, Json("frame"));
         toldOfA(f);
         f.engine->renderOverlay(out, 1);
       },
       "the census entry of element 1 is not the one of element 1 as it stands"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_DEATH(
        {
          Scene f;
          k.untoldThenRead(f);
        },
        k.found);
  }
}

}  // namespace
}  // namespace qs
