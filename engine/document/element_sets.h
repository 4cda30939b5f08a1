// Operations on sets of elements and on stored drawings: groups flattened,
// duplicate ids dropped, fresh ids given, dependents gathered.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "canvas/object.h"
#include "common/json.h"

namespace qs {

// A copy of a SceneJSON value in which, of the top-level records sharing a
// qsId, only the last is kept; anything that is no scene passes unchanged.
Json dedupeById(const Json& scene);
// The same, in place.
void dedupeRecordsById(Json& scene);

// Each element followed by the members of its group, recursively.
std::vector<CanvasObject*> flattenGroups(const std::vector<ObjectPtr>& list);
// Whether `test` holds for the element or, in a group, for any member of it
// (recursively): for one of the elements flattenGroups gives for it.
bool anyFlattened(const CanvasObject& element, bool (*test)(const CanvasObject&));

// Puts away the records the outlines of the element and of its group's
// members were drawn from (AppProps::pack), where no value read from them
// is still held.
void packProps(CanvasObject& element);

// Gives every element of the list (and every member of their groups) a new
// id from `make`, rewriting bindings, labels and paint-region sources that
// point inside the set; gives the map from old to new ids.
std::map<std::string, std::string> reassignIds(const std::vector<ObjectPtr>& list,
                                               const std::function<std::string()>& make);

// The elements of `all`, in its order, that are in `list`, are attached
// labels of one of them, or are paint regions all of whose sources are in
// it.
std::vector<ObjectPtr> withDependents(const std::vector<ObjectPtr>& list, const std::vector<ObjectPtr>& all);

}  // namespace qs
