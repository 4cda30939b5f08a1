// Reading SceneJSON text given a part at a time: each element record is
// read and revived as soon as its text is complete, and the text read so
// far is let go, so that neither the whole text nor all its values are
// held while the elements are made. The result is that of reading the
// whole text at once: the same elements, problems and errors (the same
// messages at the same byte offsets).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "document/scene_json.h"
#include "platform/platform.h"

namespace qs {

class SceneReader {
 public:
  explicit SceneReader(Platform* platform);
  ~SceneReader();
  SceneReader(const SceneReader&) = delete;
  SceneReader& operator=(const SceneReader&) = delete;

  // The next part of the text.
  void feed(std::string_view part);
  // The text has ended: `done` gets the elements (after their pictures
  // are decoded), or the reason the drawing cannot be read. Only records
  // in the drawing's `objects` are read; of those sharing a qsId, the last.
  void finish(ReviveDone done);
  // The bytes of text held that are not read yet or not let go yet.
  size_t heldBytes() const { return held_.size(); }

 private:
  bool step(bool ended);
  bool fail(const JsonError& error);
  bool failAt(size_t at, const char* message);
  void skipSpace();
  // The end of the value starting at `at_` in the text held, or nothing
  // while it may go on beyond it.
  std::optional<size_t> valueEnd(bool ended);
  void compact();

  enum class Stage { Start, Whole, ObjectOpen, Key, Colon, Value, AfterValue, ItemsOpen, Item, AfterItem, End, Failed };

  Platform* platform_;
  std::unique_ptr<RecordReviver> reviver_;
  Stage stage_ = Stage::Start;
  // The text not read yet, from `held_[at_]`; `base_` is the offset of
  // `held_[0]` in the whole text.
  std::string held_;
  size_t at_ = 0;
  size_t base_ = 0;
  // How far the value at `at_` was scanned, and what the scan found there.
  size_t scanned_ = 0;
  int scanDepth_ = 0;
  bool scanInString_ = false;
  bool scanEscape_ = false;
  // The key whose value comes next.
  std::string key_;
  // What the drawing's `objects` were, the last time the key came.
  enum class Objects { Missing, List, NotList };
  Objects objects_ = Objects::Missing;
  std::string error_;
};

}  // namespace qs
