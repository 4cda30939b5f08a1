// Input routing of the drawing engine: presses, moves, releases,
// double-clicks, keys and touches. Pans, pinches, the context menu, the grab
// of an element under a drawing tool and connector end drags are handled
// here; the rest of a gesture goes to the active tool.
#include <algorithm>
#include <cmath>

#include "canvas/image.h"
#include "canvas/path.h"
#include "canvas/text.h"
#include "common/geometry_helpers.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

bool isPicture(const CanvasObject& o) {
  return o.type() == ObjectType::Image || o.props.text(SceneProp::qsKind) == "image";
}

}  // namespace

void DrawingEngine::releaseRetiredTools() { retiredTools_.clear(); }

// ---------------------------------------------------------------------------
// Entry points

void DrawingEngine::pointerDown(const PointerInput& e) {
  if (disposed_) return;
  releaseRetiredTools();
  // A press on the drawing area is a click outside the text being typed.
  if (content.editingText()) content.endTextEditing();
  // Presses that pan or are ignored never reach the canvas's own handling.
  const bool pans = spaceDown || e.button == 1 || viewOnly;
  if (pinch || !e.isPrimary || pans) {
    onDown(e, nullptr);
    return;
  }
  if (tool() == ToolId::Select || e.button == 2) {
    canvas.pointerDown(e);
  } else {
    // A drawing tool's press belongs to the tool; the canvas only says what
    // lies under the pointer.
    onDown(e, canvas.findTarget(e.local));
  }
}

void DrawingEngine::pointerMove(const PointerInput& e) {
  if (disposed_) return;
  releaseRetiredTools();
  if (isPanning && lastPan) {
    onMove(e, nullptr, false);
    return;
  }
  canvas.pointerMove(e);
}

void DrawingEngine::pointerUp(const PointerInput& e) {
  if (disposed_) return;
  releaseRetiredTools();
  if (isPanning) {
    onUp(e);
    return;
  }
  canvas.pointerUp(e);
}

void DrawingEngine::doubleClick(const PointerInput& e) {
  if (disposed_) return;
  releaseRetiredTools();
  canvas.doubleClick(e);
}

// ---------------------------------------------------------------------------
// Press

void DrawingEngine::startPan(const PointerInput& e) {
  e.defaultPrevented = true;
  isPanning = true;
  lastPan = e.client;
  canvas.defaultCursor = "grabbing";
  canvas.selection = false;
  platform_->setCursor("grabbing");
}

void DrawingEngine::onDown(const PointerInput& e, CanvasObject* target) {
  // 1. A press during a pinch or from a second touch point.
  if (pinch || !e.isPrimary) return;
  // 2. Right button: the context menu of the element under the pointer.
  if (e.button == 2) {
    if (target && onContextMenu) onContextMenu(e.client.x, e.client.y, target);
    return;
  }
  // 3, 4. Space, the middle button and every press of the read-only view pan.
  if (spaceDown || e.button == 1 || viewOnly) {
    startPan(e);
    return;
  }
  const Point p = scenePoint(e);
  // 8. The grab test of the drawing tools.
  Tool& active = *tool_;
  if (active.info().grabs && !active.pending()) {
    CanvasObject* hit = findHit(p);
    const bool bypass = snapBypassed || e.ctrl || e.meta;
    if (hit && !isPicture(*hit) && !bypass && !snapToNode(p).snapped) {
      beginGrab(hit, p);
      return;
    }
    if (!canvas.selectedObjects().empty()) {
      for (const auto& o : canvas.objects()) {
        o->selectable = false;
        o->evented = false;
      }
      canvas.discardActiveObject();
      emit();
    }
  }
  // 9. The tool's own press.
  active.press(p, e, target);
}

// ---------------------------------------------------------------------------
// Move

void DrawingEngine::onMove(const PointerInput& e, CanvasObject* target, bool transforming) {
  // 1. A pan step.
  if (isPanning && lastPan) {
    if (e.buttons == 0) {
      endPan();
      return;
    }
    Matrix vt = canvas.viewportTransform();
    vt.e += e.client.x - lastPan->x;
    vt.f += e.client.y - lastPan->y;
    canvas.setViewportTransform(vt);
    lastPan = e.client;
    drawGrid();
    if (onGeom) onGeom();
    return;
  }
  // 2.
  const Point p = scenePoint(e);
  if (onCursor) onCursor(p.x, p.y);
  // 3. Hover snapping shows where a press would snap.
  Tool& active = *tool_;
  if (!active.drawing() && !grabbed && !transforming && active.info().hoverSnaps) {
    // The arrow tool shows where its end would bind; the others where a
    // point would land.
    if (tool() == ToolId::Arrow) {
      snapToConnection(p);
    } else {
      snapToNode(p);
    }
    canvas.requestRender(false);
  }
  // 4.
  if (connectors.draggingEndpoint()) {
    dragEndpoint(p);
  } else if (grabbed) {
    grabStep(p);
  } else {
    active.move(p, e, target);
  }
}

void DrawingEngine::endPan() {
  if (!isPanning) return;
  isPanning = false;
  lastPan.reset();
  canvas.defaultCursor = viewOnly ? "grab" : toolCursor();
  platform_->setCursor(canvas.defaultCursor);
  canvas.selection = !viewOnly && tool() == ToolId::Select;
}

// ---------------------------------------------------------------------------
// Release

void DrawingEngine::onUp(const PointerInput& e) {
  snapping.clearHint();
  canvas.requestRender(false);
  if (isPanning) {
    endPan();
  } else if (connectors.draggingEndpoint()) {
    endEndpointDrag();
  } else if (grabbed) {
    endGrab();
  } else {
    tool_->release(e);
  }
}

// ---------------------------------------------------------------------------
// Double-click

void DrawingEngine::onDblClick(const PointerInput& e, CanvasObject* target) {
  if (viewOnly) return;
  if (target && target->props.text(SceneProp::qsKind) == "note") {
    if (onEditNote) onEditNote(target);
    return;
  }
  tool_->doubleClick(scenePoint(e), e, target);
}

// ---------------------------------------------------------------------------
// Erasing and cancelling

void DrawingEngine::eraseObj(CanvasObject* element) {
  if (!element) return;
  removeObjects({element});
  canvas.requestRender();
  commit();
}

void DrawingEngine::cancelTransient() {
  snapping.clearHint();
  clearSnapGuides();
  tool_->cancel();
  if (grabbed) {
    grabbed->selectable = false;
    grabbed->evented = false;
    grabbed.reset();
    grabLast.reset();
    grabMoved = false;
  }
  if (content.editingText()) content.exitTextEditing();
}

// ---------------------------------------------------------------------------
// Keys, focus and touches

bool DrawingEngine::keyDown(const KeyInput& e) {
  if (disposed_) return false;
  releaseRetiredTools();
  snapBypassed = e.ctrl || e.meta;
  if (e.inField) return false;
  if (e.key == " ") spaceDown = true;
  if (e.key == "Shift") shiftDown = true;
  if (e.key == "Alt") altDown = true;
  if (e.key == "Escape") {
    // A line of two or more points is finished, and the key goes on to the
    // key map. Any other gesture under way is cancelled, and that is all
    // this press does.
    bool cancelled = false;
    if (!tool_->key(e)) {
      cancelled = tool_->drawing() || tool_->pending() || grabbed != nullptr;
      cancelTransient();
    }
    canvas.requestRender(false);
    return cancelled;
  }
  if (e.key == "Enter" && !content.editingText() && tool_->key(e)) {
    canvas.requestRender(false);
    return true;
  }
  return false;
}

void DrawingEngine::keyUp(const KeyInput& e) {
  if (disposed_) return;
  snapBypassed = e.ctrl || e.meta;
  if (e.key == " ") spaceDown = false;
  if (e.key == "Shift") shiftDown = false;
  if (e.key == "Alt") altDown = false;
}

void DrawingEngine::blur() {
  if (disposed_) return;
  spaceDown = false;
  shiftDown = false;
  altDown = false;
  snapBypassed = false;
  endPan();
}

bool DrawingEngine::touchStart(const TouchInput& e) {
  if (disposed_ || e.touches.size() != 2) return false;
  cancelTransient();
  canvas.selection = false;
  const Point a = e.touches[0], b = e.touches[1];
  pinch = Pinch{std::hypot(a.x - b.x, a.y - b.y), (a.x + b.x) / 2, (a.y + b.y) / 2};
  return true;
}

bool DrawingEngine::touchMove(const TouchInput& e) {
  if (disposed_ || !pinch || e.touches.size() != 2) return false;
  const Point a = e.touches[0], b = e.touches[1];
  const double d = std::hypot(a.x - b.x, a.y - b.y);
  const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
  const double factor = pinch->dist == 0 ? 1 : d / pinch->dist;
  const double z = std::clamp(getZoom() * factor, 0.05, 20.0);
  // Zoom about where the fingers were, then follow them: the scene point
  // that was between them stays between them.
  canvas.zoomToPoint({pinch->cx - e.hostOrigin.x, pinch->cy - e.hostOrigin.y}, z);
  Matrix vt = canvas.viewportTransform();
  vt.e += mx - pinch->cx;
  vt.f += my - pinch->cy;
  canvas.setViewportTransform(vt);
  pinch = Pinch{d, mx, my};
  drawGrid();
  if (onGeom) onGeom();
  return true;
}

void DrawingEngine::touchEnd(const TouchInput& e) {
  if (disposed_ || !pinch || e.touches.size() >= 2) return;
  pinch.reset();
  canvas.selection = !viewOnly && tool() == ToolId::Select;
  emit();
}

}  // namespace qs
