/*
 * Takes selections through capture, insertion, the clipboard and the preview, and checks ids,
 * references, places and undo steps. Diagram supplies a scene whose elements point at each other
 * by id, which is where copying can go wrong. Insertion answers through a callback, and the tests
 * read its result right after the call. Only the test of a scene switch defers decoding, and there
 * flushPictures lets the pending insertion finish.
 */
#include <gtest/gtest.h>

#include <set>

#include "canvas/group.h"
#include "canvas/image.h"
#include "canvas/text.h"
#include "core/test_engine.h"
#include "editing/editing.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

std::string idOf(const CanvasObject& o) { return std::string(o.props.text(SceneProp::qsId)); }

Json bindTo(const std::string& id) { return Json::object({{"id", Json(id)}, {"point", Json("right")}}); }

// Two shapes, a connector bound to both, a label on the first and a paint
// region made from the first alone.
struct Diagram {
  // Declared first and so destroyed last: the element pointers below are released before the
  // engine goes.
  EngineFixture f;
  std::shared_ptr<Rect> a, b, link, region;
  std::shared_ptr<Textbox> label;
  Diagram() {
    // The order of adding is the stacking order: a, b, link, label, region at indices 0 to 4. The
    // tests rely on it when they tell originals from copies.
    a = f.addRect(0, 0, 40, 40);
    b = f.addRect(100, 0, 40, 40);
    link = f.addRect(40, 10, 60, 10, "transparent", 3, "arrow");
    link->props.set(SceneProp::qsStartBind, bindTo(idOf(*a)));
    link->props.set(SceneProp::qsEndBind, bindTo(idOf(*b)));
    label = std::make_shared<Textbox>();
    label->props.set(SceneProp::qsId, Json("labelAAA"));
    label->props.set(SceneProp::qsLabel, Json::object({{"targetId", Json(idOf(*a))}}));
    f.engine->canvas.add(label);
    region = f.addRect(0, 0, 40, 40, "#ff0000", 0, "region");
    region->props.set(SceneProp::qsPaintRegion, Json::object({{"sources", Json::array({Json(idOf(*a))})}}));
    f.engine->commit();
  }
  // The records inserted last, by kind.
  std::vector<ObjectPtr> insertedOf(const InsertResult& r, const char* kind) {
    std::vector<ObjectPtr> out;
    for (const auto& o : r.inserted) {
      if (o->props.text(SceneProp::qsKind) == kind) out.push_back(o);
    }
    return out;
  }
};

TEST(Capture, TakesTheClosureInStackingOrderWithIdsAsTheyStand) {
  Diagram d;
  // Selected in reverse on purpose, so that the ids below can only come out right by stacking
  // order.
  d.f.engine->selectObjects({d.b, d.a});
  const Json records = d.f.engine->captureSelection();
  ASSERT_TRUE(records.isArray());
  std::vector<std::string> ids;
  for (const Json& r : records.asArray()) ids.push_back(r.find("qsId")->asString());
  // The connector is bound to both but not selected: it stays behind.
  EXPECT_EQ(ids, (std::vector<std::string>{idOf(*d.a), idOf(*d.b), "labelAAA", idOf(*d.region)}));
  const int steps = d.f.engine->hpos;
  d.f.engine->selectObjects({});
  // No selection gives an empty array, not null, so callers can walk the result without a check.
  EXPECT_TRUE(d.f.engine->captureSelection().asArray().empty());
  EXPECT_EQ(d.f.engine->hpos, steps);
}

TEST(Insert, GivesFreshIdsAndRemapsBindingsLabelsAndRegionsInsideTheSet) {
  Diagram d;
  // Three elements are selected, but the label and the paint region belong to the first shape and
  // come along, which makes five.
  d.f.engine->selectObjects({d.a, d.b, d.link});
  const int steps = d.f.engine->hpos;
  InsertResult result;
  d.f.engine->duplicateSelection([&](InsertResult r) { result = std::move(r); });
  ASSERT_EQ(result.error, "");
  ASSERT_EQ(result.inserted.size(), 5u);  // a, b, link, label, region
  EXPECT_EQ(d.f.engine->hpos, steps + 1);
  std::set<std::string> oldIds, newIds;
  // Copies go on top of the five originals, so the index alone separates old from new.
  for (const auto& o : d.f.engine->canvas.objects()) (d.f.engine->canvas.indexOf(o.get()) < 5 ? oldIds : newIds).insert(idOf(*o));
  for (const auto& id : newIds) {
    EXPECT_EQ(id.size(), 10u);
    EXPECT_FALSE(oldIds.count(id));
  }
  // The inserted list keeps the order of the records, which is why the first three are the copies
  // of a, b and the link.
  const ObjectPtr a2 = result.inserted[0], b2 = result.inserted[1], link2 = result.inserted[2];
  EXPECT_EQ(link2->props.get(SceneProp::qsStartBind)->find("id")->asString(), idOf(*a2));
  EXPECT_EQ(link2->props.get(SceneProp::qsEndBind)->find("id")->asString(), idOf(*b2));
  EXPECT_EQ(d.insertedOf(result, "region")[0]->props.get(SceneProp::qsPaintRegion)->find("sources")->asArray()[0].asString(), idOf(*a2));
  bool labelled = false;
  for (const auto& o : result.inserted) {
    if (const Json* l = o->props.get(SceneProp::qsLabel)) labelled = l->find("targetId")->asString() == idOf(*a2);
  }
  EXPECT_TRUE(labelled);
  // Offset 16 right and down; the originals keep their bindings.
  EXPECT_DOUBLE_EQ(a2->left, d.a->left + 16);
  EXPECT_DOUBLE_EQ(a2->top, d.a->top + 16);
  EXPECT_EQ(d.link->props.get(SceneProp::qsStartBind)->find("id")->asString(), idOf(*d.a));
  // The copies are selected, the label is not.
  const auto selected = d.f.engine->getSelection();
  // Five copies less the label.
  EXPECT_EQ(selected.size(), 4u);
  for (const auto& o : selected) EXPECT_FALSE(o->props.has(SceneProp::qsLabel));

  // The connector alone comes back unbound at both ends.
  d.f.engine->selectObjects({d.link});
  d.f.engine->duplicateSelection([&](InsertResult r) { result = std::move(r); });
  ASSERT_EQ(result.inserted.size(), 1u);
  EXPECT_FALSE(result.inserted[0]->props.has(SceneProp::qsStartBind));
  EXPECT_FALSE(result.inserted[0]->props.has(SceneProp::qsEndBind));
}

TEST(Insert, AnUnknownTypeFailsAsAWholeAndAPictureThatCannotBeBuiltIsLeftOut) {
  EngineFixture f;
  f.engine->commit();
  const int steps = f.engine->hpos;
  const char* rect = R"({"type":"Rect","left":0,"top":0,"width":10,"height":10,"qsId":"r1"})";
  // The first record is sound and an unknown type appears both at the top and inside a group. Even
  // the rectangle must not arrive.
  const Json unknown = parseJson(std::string("[") + rect + R"(,{"type":"Widget","left":0},{"type":"Group","objects":[{"type":"Nope"}]}])").value;
  InsertResult result;
  f.engine->insertObjects(unknown, {}, [&](InsertResult r) { result = std::move(r); });
  EXPECT_NE(result.error, "");
  EXPECT_EQ(f.engine->count(), 0);
  EXPECT_EQ(f.engine->hpos, steps);

  // A picture from an address, and one with data that does not decode:
  // neither is built; the rectangle is, and a key of no format stays
  // inert, never written again.
  const std::string records = std::string("[") + rect +
                              R"(,{"type":"Image","src":"https://example.com/x.png","width":5,"height":5},)"
                              R"({"type":"Image","src":"data:image/png;base64,bm90","width":5,"height":5},)"
                              R"x({"type":"Rect","width":4,"height":4,"__proto__":{"x":1},"onload":"alert(1)"}])x";
  f.engine->insertObjects(parseJson(records).value, {}, [&](InsertResult r) { result = std::move(r); });
  EXPECT_EQ(result.error, "");
  // Two rectangles and the picture given by an address make three; only the one whose data does
  // not decode is missing.
  ASSERT_EQ(result.inserted.size(), 3u);
  EXPECT_EQ(result.inserted[1]->type(), ObjectType::Image);  // kept, never fetched
  // rfind from position 0 tests the beginning of the string, so each address handed to the
  // platform for decoding has to be a data URL.
  for (const auto& url : f.platform->decodedUrls) EXPECT_EQ(url.rfind("data:", 0), 0u);
  const std::string scene = f.engine->serialize();
  EXPECT_EQ(scene.find("__proto__"), std::string::npos);
  EXPECT_EQ(scene.find("onload"), std::string::npos);
  EXPECT_EQ(scene.find("bm90"), std::string::npos);
  // The refused set recorded nothing and the second set one step, hence one in all.
  EXPECT_EQ(f.engine->hpos, steps + 1);
}

TEST(Insert, CentredOnTheViewAndNothingInReadOnlyOrAfterASceneSwitch) {
  EngineFixture f;
  const Json records = parseJson(R"([{"type":"Rect","originX":"left","originY":"top","left":500,"top":500,"width":100,"height":50,"strokeWidth":0}])").value;
  InsertResult result;
  f.engine->insertObjects(records, InsertOffset::centred(), [&](InsertResult r) { result = std::move(r); });
  ASSERT_EQ(result.inserted.size(), 1u);
  // Half the canvas size is a point in the view, and it is converted because the boxes are in
  // scene coordinates.
  const Point centre = f.engine->canvas.sceneFromLocal({f.engine->canvas.width() / 2, f.engine->canvas.height() / 2});
  EXPECT_NEAR(result.inserted[0]->boundingBox().center().x, centre.x, 1e-9);
  EXPECT_NEAR(result.inserted[0]->boundingBox().center().y, centre.y, 1e-9);

  f.engine->viewOnly = true;
  f.engine->insertObjects(records, {}, [&](InsertResult r) { result = std::move(r); });
  // The result still held one element from the insertion above, so its being empty shows that the
  // callback ran with nothing to report.
  EXPECT_TRUE(result.inserted.empty());
  f.engine->viewOnly = false;

  // A picture that decodes later, after the scene was switched.
  f.platform->deferDecoding = true;
  const Json picture = parseJson(R"([{"type":"Image","src":"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==","width":5,"height":5}])").value;
  bool called = false;
  f.engine->insertObjects(picture, {}, [&](InsertResult r) {
    called = true;
    result = std::move(r);
  });
  f.engine->clearScene();
  f.platform->flushPictures();
  // An insertion that has been overtaken still answers, so a caller waiting for the callback is
  // not left hanging.
  EXPECT_TRUE(called);
  EXPECT_TRUE(result.inserted.empty());
  EXPECT_EQ(f.engine->count(), 0);
}

TEST(Clipboard, PasteTwiceLandsInOnePlaceDuplicateCascadesShiftPastesInPlace) {
  EngineFixture f;
  auto a = f.addRect(0, 0, 20, 20);
  f.engine->commit();
  f.engine->paste();  // nothing copied yet
  EXPECT_EQ(f.engine->count(), 1);
  f.engine->selectObjects({a});
  const int steps = f.engine->hpos;
  f.engine->copy();
  EXPECT_EQ(f.engine->hpos, steps);
  ASSERT_TRUE(f.engine->clip.has_value());
  std::vector<double> lefts;
  // at(0) throws if nothing was inserted, so a paste that brings no element cannot pass unnoticed.
  auto keep = [&](InsertResult r) { lefts.push_back(r.inserted.at(0)->left); };
  f.engine->paste(false, keep);
  f.engine->paste(false, keep);
  f.engine->paste(true, keep);
  f.engine->shiftDown = true;
  f.engine->paste(std::nullopt, keep);
  // Each paste starts from the copied record at 0, not from the previous paste, so the second one
  // lands at 16 again. The last two are in place, one by argument and one by the shift key.
  EXPECT_EQ(lefts, (std::vector<double>{16, 16, 0, 0}));
  EXPECT_EQ(f.engine->hpos, steps + 4);
  f.engine->shiftDown = false;

  f.engine->selectObjects({a});
  f.engine->duplicateSelection(keep);
  f.engine->duplicateSelection(keep);
  // Duplicating selects the copy, so the second call starts from the element at 16 and ends at 32.
  EXPECT_EQ(lefts.back(), 32);

  // Cut: the clipboard holds it, the element goes in one step; the
  // clipboard lives on through a scene switch.
  f.engine->selectObjects({a});
  const int before = f.engine->hpos;
  f.engine->cut();
  EXPECT_EQ(f.engine->findById(idOf(*a)), nullptr);
  EXPECT_EQ(f.engine->hpos, before + 1);
  // Loading nothing leaves an empty scene, so the single element counted below can only come from
  // the clipboard.
  f.engine->loadSceneJSON(std::nullopt);
  f.engine->paste(false, keep);
  EXPECT_EQ(f.engine->count(), 1);
  EXPECT_EQ(lefts.back(), 16);
}

TEST(Preview, PadsBy16AndScalesTheLongestSideTo480) {
  EngineFixture f;
  auto small = f.addRect(10, 10, 100, 50);
  // The stroke is taken away and the size set again, so the box measures exactly 100 by 50; with
  // 16 on each side that makes 132 by 82.
  small->strokeWidth = 0;
  small->width = 100;
  small->height = 50;
  f.engine->selectObjects({});
  EXPECT_FALSE(f.engine->selectionPreview().has_value());
  f.engine->selectObjects({small});
  const auto png = f.engine->selectionPreview();
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->rfind("data:image/png", 0), 0u);
  EXPECT_EQ(f.platform->rasters.back().width, 132);
  EXPECT_EQ(f.platform->rasters.back().height, 82);
  auto wide = f.addRect(0, 200, 800, 300);
  wide->strokeWidth = 0;
  wide->width = 800;
  wide->height = 300;
  f.engine->selectObjects({wide});
  f.engine->selectionPreview();
  // The region is 832 wide and is scaled by 480 / 832. The result must be 480 exactly, not 479
  // through rounding.
  EXPECT_EQ(f.platform->rasters.back().width, 480);
}

}  // namespace
}  // namespace qs
