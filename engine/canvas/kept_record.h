// A record the engine could not build: a type from a newer version, a field
// that breaks it, a picture whose data does not decode. It stays on the
// canvas at its place in the stacking order (or in its group) as it was
// read, is never drawn, hit, selected or indexed, and is written back
// unchanged, so that opening and saving a drawing never loses what it held.
#pragma once

#include <string>

#include "canvas/object.h"

namespace qs {

class KeptRecord : public CanvasObject {
 public:
  // `record` is the record as it was read; `reason` says why it could not
  // be built.
  KeptRecord(Json record, std::string reason);
  ObjectType type() const override { return ObjectType::Kept; }

  const Json& record() const { return record_; }
  const std::string& reason() const { return reason_; }

 protected:
  void renderOwn(DisplayList& out) const override { (void)out; }

 private:
  Json record_;
  std::string reason_;
};

inline bool isKeptRecord(const CanvasObject& o) { return o.type() == ObjectType::Kept; }

// How many kept records the list holds, members of groups included.
size_t keptRecordCount(const std::vector<ObjectPtr>& list);

}  // namespace qs
