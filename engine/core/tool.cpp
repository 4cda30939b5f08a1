/*
 * Gives tools handlers that do nothing by default and two independent slots, preview and ghost,
 * whose element is also on the canvas. Showing an element replaces the slot's last one. A preview
 * is either cleared, which removes it from the canvas, or taken, which leaves it there to become a
 * scene element.
 */
#include "core/tool.h"

#include "core/drawing_engine.h"

namespace qs {

Tool::~Tool() = default;

void Tool::press(Point, const PointerInput&, CanvasObject*) {}
void Tool::move(Point, const PointerInput&, CanvasObject*) {}
void Tool::release(const PointerInput&) {}
bool Tool::doubleClick(Point, const PointerInput&, CanvasObject*) { return false; }
bool Tool::key(const KeyInput&) { return false; }
void Tool::overlay(DisplayList&) const {}

void Tool::cancel() {
  clearPreview();
  clearGhost();
}

void Tool::showPreview(ObjectPtr element) {
  clearPreview();
  if (!element) return;
  element->excludeFromExport = true;
  element->selectable = false;
  element->evented = false;
  preview_ = std::move(element);
  engine_.canvas.add(preview_);
}

void Tool::clearPreview() {
  if (!preview_) return;
  engine_.canvas.remove(preview_.get());
  preview_.reset();
}

// Empties the slot but leaves the canvas alone, so a later clearPreview or cancel can't remove the
// element just committed.
ObjectPtr Tool::takePreview() { return std::exchange(preview_, nullptr); }

ObjectPtr Tool::commitPreview(const std::string& kind, double opacity) {
  ObjectPtr element = takePreview();
  if (element) makeElement(*element, kind, opacity);
  return element;
}

// Undoes the three flags showPreview set; without this a committed element would stay unselectable
// and out of exports.
void Tool::makeElement(CanvasObject& element, const std::string& kind, double opacity) {
  element.excludeFromExport = false;
  element.selectable = true;
  element.evented = true;
  element.opacity = opacity;
  engine_.tag(element, kind);
}

void Tool::showGhost(ObjectPtr element) {
  clearGhost();
  if (!element) return;
  element->excludeFromExport = true;
  element->selectable = false;
  element->evented = false;
  ghost_ = std::move(element);
  engine_.canvas.add(ghost_);
}

void Tool::clearGhost() {
  if (!ghost_) return;
  engine_.canvas.remove(ghost_.get());
  ghost_.reset();
}

}  // namespace qs
