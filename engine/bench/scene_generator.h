// Generated scenes for the benchmarks.
#pragma once

#include <string>

namespace qs {

// The SceneJSON text of a scene of `count` elements on a grid of 120-unit
// cells: rectangles, ellipses, hand-drawn paths, lines, texts and arrow
// groups in turn, with the properties the tools give them.
std::string generatedSceneText(int count);

}  // namespace qs
