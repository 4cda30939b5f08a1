/*
 * Keeps a group's members and their back pointers, fits the group's box to them, and reads, writes
 * and draws them. Members live in a plane centred on the group, so changing the box means shifting
 * them the opposite way. One field table drives reading and both passes of writing. Adding,
 * removing and replacing leave the box alone; fitToMembers has to be called for it to follow.
 */
#include "canvas/group.h"

#include <algorithm>

#include "canvas/display_list.h"
#include "canvas/kept_record.h"
#include "canvas/record_fields.h"

namespace qs {

void Group::addMembers(std::vector<ObjectPtr> members) {
  for (auto& m : members) {
    if (!m) continue;
    m->group_ = this;
    objects_.push_back(std::move(m));
  }
}

void Group::removeMember(const CanvasObject* member) {
  auto it = std::find_if(objects_.begin(), objects_.end(), [&](const ObjectPtr& o) { return o.get() == member; });
  // An object that is not a member leaves the list as it was.
  if (it == objects_.end()) return;
  (*it)->group_ = nullptr;
  objects_.erase(it);
}

void Group::replaceMember(const CanvasObject* member, ObjectPtr replacement) {
  auto it = std::find_if(objects_.begin(), objects_.end(), [&](const ObjectPtr& o) { return o.get() == member; });
  // With no such member or no replacement nothing changes. Otherwise the new object takes the same
  // index, and so the same place in the drawing order.
  if (it == objects_.end() || !replacement) return;
  (*it)->group_ = nullptr;
  replacement->group_ = this;
  *it = std::move(replacement);
}

void Group::fitToMembers() {
  BoundsBuilder b;
  for (const auto& m : objects_) {
    // A kept record has no geometry of its own.
    if (isKeptRecord(*m)) continue;
    const Matrix mm = m->ownMatrix();
    // The stroke adds half its width on each side: width 100 with stroke 4 and no padding puts the
    // corners at -52 and 52. A uniform stroke adds nothing.
    const double grow = m->strokeUniform ? 0 : m->strokeWidth;
    const Point pad = m->outerPad();
    const double w = m->width + pad.x + grow;
    const double h = m->height + pad.y + grow;
    for (Point corner : {Point{-w / 2, -h / 2}, Point{w / 2, -h / 2}, Point{w / 2, h / 2}, Point{-w / 2, h / 2}}) {
      b.add(mm.apply(corner));
    }
  }
  // With nothing to measure, the box and the centre stay as they are.
  if (b.empty()) return;
  const Box box = b.box();
  // Members move back by the shift and the group moves forward by it, so the two cancel in the
  // scene. For an extent from (10, 0) to (30, 20) the shift is (20, 10), and a member centred at
  // (15, 5) goes to (-5, -5). The target must be taken with the matrix as it is before the size
  // and centre change.
  const Point shift = box.center();
  // Where the extent's centre lies in the parent plane now.
  const Point target = ownMatrix().apply(shift);
  for (auto& m : objects_) {
    const Point c = m->centerPoint();
    m->setCenterPoint({c.x - shift.x, c.y - shift.y});
  }
  width = box.width;
  height = box.height;
  setCenterPoint(target);
}

const RecordFields<Group>& Group::recordFields() {
  static const RecordFields<Group> fields{
      flagField<Group, &Group::subTargetCheck>("subTargetCheck"),
      flagField<Group, &Group::interactive>("interactive"),
      {"layoutManager",
       [](JsonWriter& w, std::string_view k, const Group& o) {
         w.key(k);
         w.beginObject();
         w.field("type", "layoutManager");
         w.field("strategy", o.strategy == LayoutStrategy::Fixed ? "fixed" : "fit-content");
         w.endObject();
       },
       [](Group& o, std::string_view, Json& value, ReviveContext& ctx) {
         // A null value, or an object without a strategy, ends up as fit-content.
         o.strategy = LayoutStrategy::FitContent;
         if (value.isNull()) return;
         const Json* s = value.find("strategy");
         if (!value.isObject() || (s && !s->isString())) {
           ctx.failRecord("layoutManager is malformed");
           return;
         }
         const std::string_view name = s ? std::string_view(s->asString()) : std::string_view("fit-content");
         if (name == "fixed") {
           o.strategy = LayoutStrategy::Fixed;
         } else if (name == "fit-content" || name == "clip-path") {
           // A clip-path strategy is not kept apart: it is written back as fit-content.
           o.strategy = LayoutStrategy::FitContent;
         } else {
           ctx.failRecord("layoutManager names an unknown strategy");
         }
       },
       true},
      {"objects",
       [](JsonWriter& w, std::string_view k, const Group& o) {
         w.key(k);
         w.beginArray();
         for (const auto& m : o.objects_) {
           if (m->excludeFromExport) continue;
           writeElementRecord(w, *m);
         }
         w.endArray();
       },
       [](Group& o, std::string_view, Json& value, ReviveContext& ctx) {
         // Members read earlier are let go first, so the key replaces the list rather than adding
         // to it, and none keeps a pointer to this group.
         for (auto& m : o.objects_) m->group_ = nullptr;
         o.objects_.clear();
         if (value.isNull()) return;
         if (!value.isArray()) {
           ctx.failRecord("objects of a group is not a list");
           return;
         }
         // Without a member reader the group stays empty and the record does not fail.
         if (!ctx.reviveMembers) return;
         auto members = ctx.reviveMembers(value, ctx);
         if (!members) {
           ctx.failRecord("a member of the group could not be read");
           return;
         }
         o.addMembers(std::move(*members));
       },
       true},
  };
  return fields;
}

void Group::writeLeadKeys(JsonWriter& w) const { recordFields().write(w, *this); }

void Group::writeTrailKeys(JsonWriter& w) const { recordFields().write(w, *this, true); }

bool Group::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) { return recordFields().read(*this, key, value, ctx); }

void Group::renderOwn(DisplayList& out) const {
  // The words of a sticky note stand on its sheet.
  const std::optional<bool> sheet = out.inkRule().on() ? surfaceOfElement(*this, out.inkRule()) : std::nullopt;
  // The first member is the sheet itself, so it is drawn without the sheet's surface; the others
  // get it.
  for (const auto& m : objects_) renderOnSurface(*m, out, m == objects_.front() ? std::nullopt : sheet);
}

}  // namespace qs
