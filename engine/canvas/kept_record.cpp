#include "canvas/kept_record.h"

#include "canvas/group.h"

namespace qs {

KeptRecord::KeptRecord(Json record, std::string reason) : record_(std::move(record)), reason_(std::move(reason)) {
  visible = false;
  selectable = false;
  evented = false;
  strokeWidth = 0;
  fill = Paint::null();
  // Its id still names it: what refers to it (a binding, a label, a paint
  // region) finds it and is kept too.
  if (const Json* id = record_.find("qsId"); id && id->isString()) props.set(SceneProp::qsId, *id);
}

size_t keptRecordCount(const std::vector<ObjectPtr>& list) {
  size_t n = 0;
  for (const auto& o : list) {
    if (isKeptRecord(*o)) {
      ++n;
    } else if (o->type() == ObjectType::Group) {
      n += keptRecordCount(static_cast<const Group&>(*o).objects());
    }
  }
  return n;
}

}  // namespace qs
