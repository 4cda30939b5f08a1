/*
 * Builds the table of kinds once, on first use, and answers lookups by scanning it for a matching
 * id. Rows are written by position through row(); makeTable() then sets the frame's extra fields,
 * for which row() has no parameters. Lookups return references to static storage, so callers can
 * hold them without owning anything.
 */
#include "core/element_kinds.h"

#include "shapes/drag_shapes.h"

namespace qs {

namespace {

// The id is kept as a view, not copied, so its characters must outlive the table; string literals
// do.
ElementKind row(std::string_view id, bool closed, bool labelable, bool fillable, bool connector = false,
                ShapeBuilder build = nullptr) {
  ElementKind k;
  k.id = id;
  k.closed = closed;
  k.labelable = labelable;
  k.fillable = fillable;
  k.connector = connector;
  k.build = build;
  return k;
}

std::vector<ElementKind> makeTable() {
  //            id             closed label  fill   connector builder
  std::vector<ElementKind> t{
      row("rect",       true,  true,  true,  false, buildRectShape),
      row("circle",     false, true,  true,  false, buildEllipseShape),
      row("triangle",   true,  true,  true,  false, buildCornerShape),
      row("diamond",    true,  true,  true,  false, buildCornerShape),
      row("cloud",      true,  true,  true,  false, buildDiagramShape),
      row("blockarrow", true,  true,  true,  false, buildDiagramShape),
      row("ribbon",     true,  true,  true,  false, buildDiagramShape),
      row("frame",      false, false, false, false, buildFrameShape),
      row("polygon",    true,  true,  true),
      row("ngon",       true,  true,  true),
      row("pencil",     false, false, false),
      row("line",       false, false, false, true),
      row("spline",     false, false, false, true),
      row("arrow",      false, true,  false, true),
      row("callout",    false, false, false),
      row("text",       false, false, true),
      row("note",       false, false, true),
      row("image",      false, false, true),
      row("paint-region", false, false, false),
  };
  // The row is found by id, so reordering the table does not detach the frame's opacity and hook.
  for (ElementKind& k : t) {
    if (k.id == "frame") {
      k.fixedOpacity = 1;
      k.placed = placeFrame;
    }
  }
  return t;
}

}  // namespace

const std::vector<ElementKind>& elementKinds() {
  static const std::vector<ElementKind> table = makeTable();
  return table;
}

const ElementKind& elementKind(std::string_view id) {
  // Callers need no null check: an unknown id gets false flags, a null builder and an empty id.
  static const ElementKind none;
  for (const ElementKind& k : elementKinds()) {
    if (k.id == id) return k;
  }
  return none;
}

const ElementKind& kindOf(const CanvasObject& element) { return elementKind(element.props.text(SceneProp::qsKind)); }

}  // namespace qs
