// Generated scenes for the benchmarks.
#pragma once

#include <string>

namespace qs {

// The SceneJSON text of a scene of `count` elements on a grid of 120-unit
// cells: rectangles, ellipses, hand-drawn paths, lines, texts and arrow
// groups in turn, with the properties the tools give them.
std::string generatedSceneText(int count);

// The SceneJSON text of `count` plain shapes on a grid of 120-unit cells,
// 100 to a row, each 80 x 60: unfilled rectangles, ellipses, diamonds (closed
// four-point paths) and lines in turn.
std::string generatedShapesSceneText(int count);

}  // namespace qs
