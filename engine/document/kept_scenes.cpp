#include "document/kept_scenes.h"

#include <utility>

namespace qs {

unsigned KeptScenes::keep(SceneSnapshot snapshot) {
  // Numbers are not given twice while any is kept.
  while (next_ == 0 || scenes_.count(next_)) ++next_;
  const unsigned id = next_++;
  scenes_.emplace(id, std::move(snapshot));
  return id;
}

const SceneSnapshot* KeptScenes::find(unsigned id) const {
  const auto it = scenes_.find(id);
  return it == scenes_.end() ? nullptr : &it->second;
}

void KeptScenes::drop(unsigned id) { scenes_.erase(id); }

}  // namespace qs
