#include <gtest/gtest.h>

#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

std::string nameOf(const CanvasObject* o) { return std::string(o->props.text(SceneProp::qsFrameName)); }
double indexOf(const CanvasObject* o) { return o->props.get(SceneProp::qsFrameIndex)->asNumber(); }

// Three frames drawn in turn, side by side.
std::vector<CanvasObject*> threeFrames(EngineFixture& f) {
  f.engine->setTool("frame");
  f.drag({0, 0}, {200, 100});
  f.drag({300, 0}, {500, 100});
  f.drag({600, 0}, {800, 100});
  return f.engine->framesInOrder();
}

void selectOnly(EngineFixture& f, CanvasObject* o) { f.engine->selectObjects({f.engine->canvas.shared(o)}); }

TEST(Frames, NumberingFollowsMakingErasingAndNewFrames) {
  EngineFixture f;
  f.addRect(1000, 1000, 10, 10);
  auto frames = threeFrames(f);
  ASSERT_EQ(frames.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(nameOf(frames[i]), "Frame " + std::to_string(i + 1));
    EXPECT_EQ(indexOf(frames[i]), i + 1);
  }
  // Each new frame lies behind everything drawn before it.
  EXPECT_EQ(f.engine->canvas.objects().front().get(), frames[2]);

  // The eraser leaves a gap; the order still reads 1 / 2 and 2 / 2.
  f.engine->eraseObj(frames[0]);
  frames = f.engine->framesInOrder();
  EXPECT_EQ(indexOf(frames[0]), 2);
  EXPECT_EQ(indexOf(frames[1]), 3);
  f.engine->setTool("select");
  selectOnly(f, frames[1]);
  EXPECT_EQ(f.engine->selectedFrameOrder(), (FrameOrder{2, 2}));

  // The next frame: named after the count, numbered last, gap closed.
  f.engine->setTool("frame");
  f.drag({0, 300}, {100, 400});
  frames = f.engine->framesInOrder();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(nameOf(frames[2]), "Frame 3");
  EXPECT_EQ(nameOf(frames[1]), "Frame 3");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(indexOf(frames[i]), i + 1);
}

TEST(Frames, InsertedCopiesSitAfterFramesOfTheirIndex) {
  EngineFixture f;
  auto frames = threeFrames(f);
  // A copy of frame 2 as insertion brings it: its source's name and
  // index, in front of everything.
  auto copy = f.engine->makeShape("frame", 0, 500, 100, 100, false);
  copy->props.set(SceneProp::qsKind, Json("frame"));
  copy->props.set(SceneProp::qsFrameName, Json(nameOf(frames[1])));
  copy->props.set(SceneProp::qsFrameIndex, Json(2));
  f.engine->canvas.add(copy);
  f.engine->normalizeFrameIndices();
  EXPECT_EQ(nameOf(copy.get()), "Frame 2");
  EXPECT_EQ(indexOf(copy.get()), 3);
  EXPECT_EQ(indexOf(frames[2]), 4);
  EXPECT_EQ(indexOf(frames[1]), 2);
}

TEST(Frames, SlideOrderMovesAndStopsAtTheEnds) {
  EngineFixture f;
  auto frames = threeFrames(f);
  f.engine->setTool("select");
  struct Case {
    int frame;
    const char* direction;
    std::vector<int> order;  // frames by their making, in slide order
    bool changes;
  };
  const Case cases[] = {
      {2, "down", {0, 1, 2}, false},  // the last frame later
      {0, "up", {0, 1, 2}, false},    // the first frame earlier
      {2, "up", {0, 2, 1}, true},
      {0, "down", {2, 0, 1}, true},
      {1, "anything", {2, 0, 1}, false},  // already last
  };
  for (const Case& c : cases) {
    selectOnly(f, frames[c.frame]);
    const size_t before = f.engine->history.size();
    f.engine->moveFrameOrder(c.direction);
    const auto now = f.engine->framesInOrder();
    std::vector<int> order;
    for (CanvasObject* o : now) order.push_back(static_cast<int>(std::find(frames.begin(), frames.end(), o) - frames.begin()));
    EXPECT_EQ(order, c.order) << c.frame << " " << c.direction;
    EXPECT_EQ(f.engine->history.size(), before + (c.changes ? 1 : 0)) << c.frame << " " << c.direction;
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(indexOf(now[i]), static_cast<double>(i + 1));
  }
  // Frames whose indices are equal (an ungrouped frame) still trade places.
  frames[0]->props.set(SceneProp::qsFrameIndex, Json(1));
  frames[1]->props.set(SceneProp::qsFrameIndex, Json(1));
  frames[2]->props.set(SceneProp::qsFrameIndex, Json(1));
  const auto tied = f.engine->framesInOrder();
  selectOnly(f, tied[0]);
  f.engine->moveFrameOrder("down");
  EXPECT_EQ(f.engine->framesInOrder()[1], tied[0]);
}

TEST(Frames, NamesAndOrderNeedAFrameFirstInTheSelection) {
  EngineFixture f;
  auto frames = threeFrames(f);
  auto rect = f.addRect(0, 300, 50, 50);
  f.engine->setTool("select");
  f.engine->selectObjects({rect});
  const size_t before = f.engine->history.size();
  f.engine->setFrameName("Nope");
  f.engine->moveFrameOrder("up");
  EXPECT_FALSE(f.engine->selectedFrameOrder());
  EXPECT_EQ(f.engine->history.size(), before);

  selectOnly(f, frames[1]);
  f.engine->setFrameName("  Intro ");
  EXPECT_EQ(nameOf(frames[1]), "  Intro ");
  EXPECT_EQ(f.engine->history.size(), before + 1);
  EXPECT_EQ(f.engine->selectedFrameOrder(), (FrameOrder{2, 3}));
}

// The captions as drawn: text, x and the baseline y of each.
struct Caption {
  std::string text;
  double x, y;
};
std::vector<Caption> captions(EngineFixture& f) {
  DisplayList list;
  f.engine->drawFrameLabels(list);
  std::vector<Caption> out;
  const auto& ops = list.ops();
  for (size_t i = 0; i + 6 < ops.size(); i += 7) {
    EXPECT_EQ(ops[i], static_cast<double>(DrawOp::FillText));
    out.push_back({list.strings()[static_cast<size_t>(ops[i + 1])], ops[i + 3], ops[i + 4]});
    EXPECT_EQ(list.strings()[static_cast<size_t>(ops[i + 2])], "600 12px Inter, system-ui, sans-serif");
  }
  return out;
}

TEST(Frames, CaptionsFollowTheViewAndArePinnedAtTheTop) {
  EngineFixture f;
  auto frames = threeFrames(f);
  f.engine->setTool("select");
  selectOnly(f, frames[2]);
  f.engine->setFrameName("");
  f.engine->canvas.setViewportTransform({2, 0, 0, 2, 40, 100});
  auto shown = captions(f);
  ASSERT_EQ(shown.size(), 3u);
  // Stacking order, back first: the last frame made is at the back.
  EXPECT_EQ(shown[0].text, "Frame");
  EXPECT_EQ(shown[2].text, "Frame 1");
  const Box box = frames[0]->boundingBox();
  EXPECT_NEAR(shown[2].x, box.left * 2 + 40, 1e-9);
  // The caption's bottom 4 px above the frame's top; the baseline sits a
  // descent above that.
  EXPECT_NEAR(shown[2].y, box.top * 2 + 100 - 4 - 3, 1e-9);

  // A frame above the visible area: pinned 12 px down.
  f.engine->canvas.setViewportTransform({1, 0, 0, 1, 0, -500});
  for (const Caption& c : captions(f)) EXPECT_NEAR(c.y, 12 - 3, 1e-9);
}

TEST(Frames, CaptionsNeverReachARegionPictureOrTheStoredScene) {
  EngineFixture f;
  threeFrames(f);
  f.engine->renderRegionPng({-50, -50, 900, 200}, 1);
  ASSERT_FALSE(f.platform->rasters.empty());
  for (const auto& s : f.platform->rasters.back().strings) EXPECT_EQ(s.find("Frame"), std::string::npos) << s;
  EXPECT_EQ(f.engine->serialize().find("Inter"), std::string::npos);
}

}  // namespace
}  // namespace qs

namespace qs {
namespace {

TEST(Frames, StyledAsSlidesAndHitOnTheirOutlineOnly) {
  testing_support::EngineFixture f;
  f.engine->setStyle(Json::object({{"opacity", 0.4}, {"fill", "#ff0000"}, {"fillHatch", "solid"}, {"strokeWidth", 8}}));
  auto below = f.addRect(150, 150, 40, 40, "#00ff00");
  f.engine->setTool("frame");
  f.drag({100, 100}, {300, 250});
  CanvasObject* frame = f.engine->framesInOrder().front();
  EXPECT_EQ(frame->opacity, 1);
  EXPECT_EQ(frame->fill.text, "transparent");
  EXPECT_EQ(frame->strokeWidth, 1);
  EXPECT_EQ(frame->stroke.text, "rgba(139,92,246,0.55)");
  // The style's fill is recorded but does not paint the frame.
  EXPECT_EQ(frame->props.text(SceneProp::qsFillColor), "#ff0000");
  // A drawing tool's press inside the frame finds nothing; on its outline,
  // the frame.
  EXPECT_EQ(f.engine->findHit({250, 200}), nullptr);
  EXPECT_EQ(f.engine->findHit({300, 200}), frame);
  // The select tool reaches what lies inside.
  f.engine->setTool("select");
  EXPECT_EQ(f.engine->canvas.findTarget(f.engine->canvas.localFromScene({170, 170})), below.get());
}

}  // namespace
}  // namespace qs
