// The paper geometry as the page reaches it at once (the export dialog's
// notes, the paper-window chooser, the print window's page): the paper
// table, page geometry and pixel budgets, fitting and the mapping of a
// window on the canvas. The writers are in export_bindings.cpp.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include "export/paper.h"
#include "wasm/export_values.h"

namespace qs {

namespace {

// --- paper ---

val paperSizeList() {
  // Builds a fresh array on each call, so the page may change what it gets without touching the
  // table. Id and name go through std::string, a form val turns into a JavaScript string.
  val out = val::array();
  for (const PaperSize& p : paperSizes) {
    val row = val::object();
    row.set("id", std::string(p.id));
    row.set("name", std::string(p.name));
    row.set("width", p.width);
    row.set("height", p.height);
    out.call<void>("push", row);
  }
  return out;
}

// settingsFrom keeps the defaults of PrintSettings for a key that is absent or of the wrong type,
// so undefined or {} gives the geometry of the default page.
val pageGeometryOf(val settings) {
  const PageGeometry g = pageGeometry(settingsFrom(settings));
  val out = val::object();
  out.set("width", g.width);
  out.set("height", g.height);
  out.set("margin", g.margin);
  out.set("innerWidth", g.innerWidth);
  out.set("innerHeight", g.innerHeight);
  return out;
}

double printableAspectOf(val settings) { return printableAspect(settingsFrom(settings)); }

val pagePixelBudgetOf(val settings) {
  const PixelBudget b = pagePixelBudget(settingsFrom(settings));
  val out = val::object();
  out.set("width", b.width);
  out.set("height", b.height);
  out.set("dpi", b.dpi);
  out.set("limited", b.limited);
  return out;
}

// The rectangle comes in with left and top, but the fit goes back with x and y.
val containFitOf(val rect, double boxWidth, double boxHeight) {
  const FitResult f = containFit(boxFrom(rect), boxWidth, boxHeight);
  val out = val::object();
  out.set("x", f.x);
  out.set("y", f.y);
  out.set("width", f.width);
  out.set("height", f.height);
  return out;
}

// The reverse of containFitOf: start and current are points with x and y, and the result is a box
// with left and top.
val aspectLockedRectOf(val start, val current, double aspect) {
  return boxVal(aspectLockedRect({start["x"].as<double>(), start["y"].as<double>()},
                                 {current["x"].as<double>(), current["y"].as<double>()}, aspect));
}

// The viewport is an array of six numbers in the order of Matrix's fields, and toScreen is handed
// on to choose the direction of the mapping. Unlike print settings, boxes and sizes have no
// defaults here, so the page must give each number.
val mapCanvasRectOf(val rect, val viewport, val clientBox, val canvasSize, bool toScreen) {
  const Matrix m{viewport[0].as<double>(), viewport[1].as<double>(), viewport[2].as<double>(),
                 viewport[3].as<double>(), viewport[4].as<double>(), viewport[5].as<double>()};
  return boxVal(mapCanvasRect(boxFrom(rect), m, boxFrom(clientBox), canvasSize["width"].as<double>(),
                              canvasSize["height"].as<double>(), toScreen));
}

}  // namespace

}  // namespace qs

// The quoted names are what the page calls; renaming one breaks its callers without an error at
// build time.
EMSCRIPTEN_BINDINGS(qspaper) {
  using namespace emscripten;
  function("exportPaperSizes", &qs::paperSizeList);
  function("exportPageGeometry", &qs::pageGeometryOf);
  function("exportPrintableAspect", &qs::printableAspectOf);
  function("exportPagePixelBudget", &qs::pagePixelBudgetOf);
  function("exportContainFit", &qs::containFitOf);
  function("exportAspectLockedRect", &qs::aspectLockedRectOf);
  function("exportMapCanvasRect", &qs::mapCanvasRectOf);
}
