/*
 * Walks element lists and their nested groups, and compares the ids that elements, labels,
 * bindings and paint regions hold. Flattening is the shared step: collecting ids and reassigning
 * them both go through it, so group members count like top-level elements. Dropping duplicates and
 * gathering dependents choose among top-level entries only. No state is kept between calls, and
 * the flattened lists hold raw pointers that are valid only while the elements live.
 */
#include "document/element_sets.h"

#include <algorithm>
#include <set>

#include "canvas/group.h"

namespace qs {

namespace {

// A missing or non-string id gives an empty string, which the caller treats as having no id.
std::string idOf(const Json& record) {
  const Json* id = record.find("qsId");
  return id && id->isString() ? id->asString() : std::string();
}

void flattenInto(const std::vector<ObjectPtr>& list, std::vector<CanvasObject*>& out) {
  for (const auto& o : list) {
    // The group goes in before its members, so parents precede children at every depth.
    out.push_back(o.get());
    if (o->type() == ObjectType::Group) flattenInto(static_cast<const Group&>(*o).objects(), out);
  }
}

std::set<std::string> idsOf(const std::vector<ObjectPtr>& list) {
  std::set<std::string> ids;
  for (CanvasObject* o : flattenGroups(list)) {
    const std::string_view id = o->props.text(SceneProp::qsId);
    if (!id.empty()) ids.emplace(id);
  }
  return ids;
}

}  // namespace

void dedupeRecordsById(Json& scene) {
  Json* objects = scene.isObject() ? scene.find("objects") : nullptr;
  if (!objects || !objects->isArray()) return;
  auto& list = objects->asArray();
  std::set<std::string> seen;
  std::vector<bool> keep(list.size(), true);
  // Going backwards makes the last record the first one seen. For ids a, b, a the first a is
  // marked, leaving b, a in their order.
  for (size_t i = list.size(); i-- > 0;) {
    const std::string id = idOf(list[i]);
    // Records without an id are never duplicates of each other.
    if (id.empty()) continue;
    if (!seen.insert(id).second) keep[i] = false;
  }
  // Without duplicates the array is left untouched.
  if (std::all_of(keep.begin(), keep.end(), [](bool k) { return k; })) return;
  Json::Array kept;
  kept.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (keep[i]) kept.push_back(std::move(list[i]));
  }
  list = std::move(kept);
}

Json dedupeById(const Json& scene) {
  Json copy = scene;
  dedupeRecordsById(copy);
  return copy;
}

std::vector<CanvasObject*> flattenGroups(const std::vector<ObjectPtr>& list) {
  std::vector<CanvasObject*> out;
  flattenInto(list, out);
  return out;
}

void packProps(CanvasObject& element) {
  element.props.pack();
  if (element.type() != ObjectType::Group) return;
  for (const ObjectPtr& m : static_cast<const Group&>(element).objects()) packProps(*m);
}

bool anyFlattened(const CanvasObject& element, bool (*test)(const CanvasObject&)) {
  if (test(element)) return true;
  if (element.type() != ObjectType::Group) return false;
  for (const auto& m : static_cast<const Group&>(element).objects()) {
    if (anyFlattened(*m, test)) return true;
  }
  return false;
}

// Works in two passes: the map must be complete before references are rewritten, since a binding
// may name an element later in the list.
std::map<std::string, std::string> reassignIds(const std::vector<ObjectPtr>& list,
                                               const std::function<std::string()>& make) {
  const std::vector<CanvasObject*> all = flattenGroups(list);
  std::map<std::string, std::string> map;
  for (CanvasObject* o : all) {
    if (!o->props.has(SceneProp::qsId)) continue;
    // Elements sharing an old id also share one new id, the last one made for it.
    map[std::string(o->props.text(SceneProp::qsId))] = make();
  }
  auto mapped = [&](const Json* v) -> const std::string* {
    if (!v || !v->isString()) return nullptr;
    auto it = map.find(v->asString());
    return it == map.end() ? nullptr : &it->second;
  };
  for (CanvasObject* o : all) {
    if (o->props.has(SceneProp::qsId)) {
      const std::string* id = mapped(o->props.get(SceneProp::qsId));
      o->props.set(SceneProp::qsId, Json(id ? *id : make()));
    } else {
      o->props.set(SceneProp::qsId, Json(make()));
    }
    for (SceneProp bind : {SceneProp::qsStartBind, SceneProp::qsEndBind}) {
      Json* b = o->props.get(bind);
      if (!b) continue;
      if (const std::string* to = mapped(b->find("id"))) {
        // The changed copy is stored as a whole, so the other keys of the binding survive.
        Json copy = *b;
        copy.set("id", Json(*to));
        o->props.set(bind, std::move(copy));
      } else {
        // A binding to something outside the set is dropped, as is a label below whose target is
        // outside.
        o->props.erase(bind);
      }
    }
    if (Json* label = o->props.get(SceneProp::qsLabel)) {
      if (const std::string* to = mapped(label->find("targetId"))) {
        Json copy = *label;
        copy.set("targetId", Json(*to));
        o->props.set(SceneProp::qsLabel, std::move(copy));
      } else {
        o->props.erase(SceneProp::qsLabel);
      }
    }
    if (Json* region = o->props.get(SceneProp::qsPaintRegion)) {
      Json copy = *region;
      if (Json* sources = copy.find("sources"); sources && sources->isArray()) {
        for (Json& s : sources->asArray()) {
          // Unlike bindings and labels, a source outside the set keeps its old id.
          if (const std::string* to = mapped(&s)) s = Json(*to);
        }
      }
      o->props.set(SceneProp::qsPaintRegion, std::move(copy));
    }
  }
  return map;
}

std::vector<ObjectPtr> withDependents(const std::vector<ObjectPtr>& list, const std::vector<ObjectPtr>& all) {
  // Ids of group members are included, so a label attached to a member follows its group. Only the
  // given list supplies ids, not the dependents gathered on the way.
  const std::set<std::string> ids = idsOf(list);
  std::vector<ObjectPtr> out;
  for (const auto& o : all) {
    // Membership goes by pointer, not by id, so another element with the same id is not taken
    // here.
    bool take = std::find(list.begin(), list.end(), o) != list.end();
    if (!take) {
      if (const Json* label = o->props.get(SceneProp::qsLabel)) {
        const Json* target = label->find("targetId");
        take = target && target->isString() && ids.count(target->asString());
      }
    }
    if (!take) {
      if (const Json* region = o->props.get(SceneProp::qsPaintRegion)) {
        const Json* sources = region->find("sources");
        // all_of is true for an empty array, so without this check a region with no sources would
        // be taken every time.
        if (sources && sources->isArray() && !sources->asArray().empty()) {
          // With sources a and b, removing only a leaves the region; it is taken when both are in
          // the list.
          take = std::all_of(sources->asArray().begin(), sources->asArray().end(),
                             [&](const Json& s) { return s.isString() && ids.count(s.asString()); });
        }
      }
    }
    if (take) out.push_back(o);
  }
  return out;
}

}  // namespace qs
