#include "document/kept_scenes.h"

#include <gtest/gtest.h>

#include "core/test_engine.h"
#include "document/memory_report.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

TEST(KeptScenes, GiveTheTextAsWrittenWhateverTheDrawingBecomes) {
  EngineFixture f;
  auto moved = f.addRect(0, 0, 50, 50);
  f.addRect(100, 0, 50, 50);
  f.engine->commit();
  const std::string written = f.engine->serialize();
  KeptScenes kept;
  const unsigned id = kept.keep(f.engine->writtenScene());
  // An edit committed, one not committed yet, another scene loaded.
  moved->left = 30;
  f.engine->canvas.requestRender();
  f.engine->commit();
  moved->top = 12;
  f.engine->canvas.requestRender();
  ASSERT_NE(f.engine->writtenScene().text(), written);
  ASSERT_NE(kept.find(id), nullptr);
  EXPECT_EQ(kept.find(id)->text(), written);
  f.engine->loadSceneJSON(R"({"version":"7.4.0","objects":[]})");
  EXPECT_EQ(kept.find(id)->text(), written);
  // Each scene kept has a number of its own, and a number let go reads as
  // none.
  const unsigned other = kept.keep(f.engine->writtenScene());
  EXPECT_NE(other, id);
  EXPECT_NE(other, 0u);
  EXPECT_EQ(kept.size(), 2u);
  kept.drop(id);
  EXPECT_EQ(kept.find(id), nullptr);
  EXPECT_EQ(kept.find(0), nullptr);
  kept.drop(id);
  EXPECT_EQ(kept.size(), 1u);
}

TEST(KeptScenes, TheReportCountsOnlyWhatNoSceneOrHistoryHolds) {
  EngineFixture f;
  for (int i = 0; i < 100; ++i) f.addRect(i * 20.0, 0, 10, 10);
  f.engine->commit();
  KeptScenes kept;
  const unsigned id = kept.keep(f.engine->writtenScene());
  const MemoryReport shared = memoryReport(*f.engine, &kept);
  // Its records and their list are the scene's own: only the snapshot
  // itself is its own.
  EXPECT_EQ(shared.keptScenes, 1u);
  EXPECT_EQ(shared.keptRecordBytes, sizeof(SceneSnapshot));
  EXPECT_EQ(shared.records, 100u);
  // Another scene loaded: the kept records are its alone.
  f.engine->loadSceneJSON(R"({"version":"7.4.0","objects":[]})");
  const MemoryReport alone = memoryReport(*f.engine, &kept);
  EXPECT_EQ(alone.keptRecordBytes, kept.find(id)->listBytes() + shared.sceneRecordBytes);
  EXPECT_EQ(alone.records, 100u);
  kept.drop(id);
  const MemoryReport dropped = memoryReport(*f.engine, &kept);
  EXPECT_EQ(dropped.keptRecordBytes, 0u);
  EXPECT_EQ(dropped.keptScenes, 0u);
  EXPECT_EQ(dropped.records, 0u);
}

}  // namespace
}  // namespace qs
