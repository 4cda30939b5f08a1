// Scenes kept as they were written, each under a number, for a page that
// stores the scene it shows: the text a stored record was written from can
// be read again later, whatever the drawing became since. A kept scene
// shares its records with the scene and its history, so it costs its list
// and the records of the elements changed since it was written.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "document/scene_json.h"

namespace qs {

class KeptScenes {
 public:
  // Keeps `snapshot` and gives its number (never 0).
  unsigned keep(SceneSnapshot snapshot);
  // The scene kept under `id`, or nullptr.
  const SceneSnapshot* find(unsigned id) const;
  // Lets the scene kept under `id` go (nothing when none is).
  void drop(unsigned id);
  size_t size() const { return scenes_.size(); }

  template <typename F>
  void forEach(F&& f) const {
    for (const auto& [id, snapshot] : scenes_) f(snapshot);
  }

 private:
  std::unordered_map<unsigned, SceneSnapshot> scenes_;
  unsigned next_ = 1;
};

}  // namespace qs
