/*
 * Edits a parsed copy of the commands stored in the path's qsLine: one end point shifts, at most
 * one control point shifts with it, and the drawn commands are then derived from that copy. The
 * path is only read, so the caller has to store both parts of the result. A failed check returns
 * nothing, never a partial move.
 */
#include "connectors/line_ends.h"

#include <cmath>

#include "ink/path_text.h"
#include "ink/path_wobble.h"

namespace qs {

std::optional<MovedLineEnd> moveLineEndGeometry(const Path& path, std::string_view which, Point scenePoint) {
  if (!std::isfinite(scenePoint.x) || !std::isfinite(scenePoint.y)) return std::nullopt;
  const Json* line = path.props.get(SceneProp::qsLine);
  if (!line || !line->isObject()) return std::nullopt;
  const Json* baseJson = line->find("base");
  if (!baseJson) return std::nullopt;
  std::optional<PathCommands> base = readPathCommandList(*baseJson);
  if (!base || base->empty()) return std::nullopt;
  const Json* levelJson = line->find("level");
  // A missing level or one such as 1.5 draws as 0, while the returned line keeps the stored value.
  const int level = levelJson && levelJson->isNumber() && (levelJson->asNumber() == 1 || levelJson->asNumber() == 2)
                        ? static_cast<int>(levelJson->asNumber())
                        : 0;
  const Json* seedJson = line->find("seed");
  const std::optional<double> seed =
      seedJson && seedJson->isNumber() ? std::optional<double>(seedJson->asNumber()) : std::nullopt;

  PathCommands& B = *base;
  const bool start = which == "start";
  size_t index = 0;
  if (!start) {
    bool found = false;
    // Searching backwards skips a closing Z.
    for (size_t i = B.size(); i-- > 0;) {
      if (B[i].op == 'L' || B[i].op == 'C' || B[i].op == 'Q') {
        index = i;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  PathCommand& target = B[index];
  if (target.argc < 2) return std::nullopt;  // a lone Z has no end point
  // The end point is the last pair: indices 4 and 5 for a C, 0 and 1 for an L.
  const size_t ex = static_cast<size_t>(target.argc) - 2, ey = ex + 1;

  const Point offset = path.geometryCenter();
  // The inverse gives coordinates relative to the geometry centre; adding that centre turns them
  // into stored ones.
  const Point own = path.sceneMatrix().inverted().apply(scenePoint);
  const Point N{own.x + offset.x, own.y + offset.y};
  const double dx = N.x - target.args[ex], dy = N.y - target.args[ey];
  if (!std::isfinite(dx) || !std::isfinite(dy) || std::hypot(dx, dy) < 1e-6) return std::nullopt;
  target.args[ex] = N.x;
  target.args[ey] = N.y;
  // The control point next to the moved end goes with it.
  PathCommand* neighbour = nullptr;
  size_t control = 0;
  if (start) {
    // An L after the start has no control point to shift.
    if (B.size() > 1 && (B[1].op == 'C' || B[1].op == 'Q')) neighbour = &B[1];
  } else if (target.op == 'C') {
    neighbour = &target;
    control = 2;
  } else if (target.op == 'Q') {
    neighbour = &target;
  }
  if (neighbour) {
    neighbour->args[control] += dx;
    neighbour->args[control + 1] += dy;
  }

  PathCommands drawn = wobblePathCommandsAt(B, level, seed);
  if (!finiteCommands(drawn)) return std::nullopt;
  MovedLineEnd out{*line, drawn};
  *out.line.find("base") = pathCommandListJson(B);
  return out;
}

}  // namespace qs
