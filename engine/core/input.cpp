// Input routing of the drawing engine: presses, moves, releases,
// double-clicks, keys, touches and the eraser.
#include <algorithm>
#include <cmath>

#include "canvas/image.h"
#include "canvas/path.h"
#include "canvas/text.h"
#include "common/geometry_helpers.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

constexpr const char* kDragShapeTools[] = {"rect", "circle", "triangle", "diamond", "cloud", "blockarrow", "ribbon", "frame"};

bool isPicture(const CanvasObject& o) {
  return o.type() == ObjectType::Image || o.props.text(SceneProp::qsKind) == "image";
}

}  // namespace

bool DrawingEngine::isDragShapeTool() const {
  return std::any_of(std::begin(kDragShapeTools), std::end(kDragShapeTools), [&](const char* t) { return tool == t; });
}

// ---------------------------------------------------------------------------
// Entry points

void DrawingEngine::pointerDown(const PointerInput& e) {
  if (disposed_) return;
  // Presses that pan or are ignored never reach the canvas's own handling.
  const bool pans = spaceDown || e.button == 1 || viewOnly;
  if (pinch || !e.isPrimary || pans) {
    onDown(e, nullptr);
    return;
  }
  if (tool == "select" || e.button == 2) {
    canvas.pointerDown(e);
  } else {
    // A drawing tool's press belongs to the tool; the canvas only says what
    // lies under the pointer.
    onDown(e, canvas.findTarget(e.local));
  }
}

void DrawingEngine::pointerMove(const PointerInput& e) {
  if (disposed_) return;
  if (isPanning && lastPan) {
    onMove(e, nullptr, false);
    return;
  }
  canvas.pointerMove(e);
}

void DrawingEngine::pointerUp(const PointerInput& e) {
  if (disposed_) return;
  if (isPanning) {
    onUp(e);
    return;
  }
  canvas.pointerUp(e);
}

void DrawingEngine::doubleClick(const PointerInput& e) {
  if (disposed_) return;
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
  if (tool == "bucket") {
    paintAt(p);
    return;
  }
  if (tool == "select") {
    if (CanvasObject* connector = selectedArrow()) {
      if (auto which = hitArrowEndpoint(*connector, p)) {
        canvas.endCurrentTransform();
        endpointDrag = EndpointDrag{canvas.shared(connector), *which, std::nullopt};
        canvas.selection = false;
        return;
      }
    }
  }
  // 8. The grab test of the drawing tools.
  const bool pending = (isMultiPoint() && !linePts.empty()) || (tool == "polygon" && !polyPts.empty()) ||
                       (tool == "arrow" && drawing);
  if (tool != "select" && tool != "eraser" && tool != "text" && tool != "callout" && !pending) {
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
  // 9. By tool.
  if (tool == "select") return;
  if (tool == "pencil") {
    startPencil(p, e);
  } else if (tool == "line" || tool == "spline") {
    lineClick(p);
  } else if (tool == "callout") {
    calloutClick(p);
  } else if (tool == "arrow") {
    startSegment(p);
  } else if (isDragShapeTool()) {
    drawing = true;
    startPt = snapToNode(p).pt;
  } else if (tool == "polygon") {
    if (style.polygonMode == "freedraw") {
      polyClick(p);
    } else {
      startEquilateral(p);
    }
  } else if (tool == "ngon") {
    startEquilateral(p);
  } else if (tool == "text") {
    placeText(snapToNode(p).pt);
  } else if (tool == "eraser") {
    erasing = true;
    if (target) eraseObj(target);
  }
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
  if (!drawing && !grabbed && !transforming && tool != "select" && tool != "pencil" && tool != "eraser") {
    if (tool == "arrow") {
      snapToConnection(p);
    } else {
      snapToNode(p);
    }
    canvas.requestRender(false);
  }
  // 4.
  if (endpointDrag) {
    dragEndpoint(p);
  } else if (grabbed) {
    grabStep(p);
  } else if (tool == "eraser" && erasing && target) {
    eraseObj(target);
  } else if (tool == "pencil" && drawing && temp) {
    // Pencil sampling: samples more than 2 scene units apart.
    if (pencilPts.empty()) return;
    const Point last = pencilPts.back();
    const double d = std::hypot(p.x - last.x, p.y - last.y);
    if (d <= 2) return;
    const double now = platform_->monotonicMs();
    const double speed = d / std::max(now - pencilLastT, 1.0);
    pencilLastT = now;
    pencilPts.push_back(p);
    pencilWidths.push_back(penWidth(speed, e));
    if (temp->type() == ObjectType::Path) {
      // The preview is the polyline through the samples, grown by the new
      // one rather than rebuilt.
      auto& path = static_cast<Path&>(*temp);
      if (pencilPts.size() == 2) {
        path.setCommands(polylinePathCommands(pencilPts));
      } else {
        path.appendLine(p);
      }
      // Drawn in scene coordinates: the path's own point p lies on p.
      path.setCenterPoint(path.geometryCenter());
    }
    canvas.requestRender();
  } else if (isMultiPoint() && !linePts.empty()) {
    updateLineGhost(p);
  } else if (tool == "callout" && drawing && startPt) {
    clearGhost();
    ghost = makeCallout(*startPt, p);
    if (ghost) {
      ghost->selectable = false;
      ghost->evented = false;
      ghost->excludeFromExport = true;
      ghost->opacity = 0.75;
      canvas.add(ghost);
    }
    canvas.requestRender();
  } else if (tool == "arrow" && drawing && startPt) {
    const auto snap = snapToConnection(p);
    const Point free = snap ? snap->pt : anglePoint(*startPt, p);
    updateSegmentGhost(*startPt, free, snap ? std::optional<Point>(snap->pt) : std::nullopt);
  } else if (isDragShapeTool() && drawing && startPt) {
    updateShape(*startPt, p);
  } else if (tool == "polygon" && style.polygonMode == "freedraw" && !polyPts.empty()) {
    updatePolyGhost(p);
  } else if (((tool == "polygon" && style.polygonMode == "equilateral") || tool == "ngon") && drawing && startPt) {
    updateEquilateral(*startPt, p);
  }
}

void DrawingEngine::endPan() {
  if (!isPanning) return;
  isPanning = false;
  lastPan.reset();
  canvas.defaultCursor = viewOnly ? "grab" : toolCursor();
  platform_->setCursor(canvas.defaultCursor);
  canvas.selection = !viewOnly && tool == "select";
}

// ---------------------------------------------------------------------------
// Release

void DrawingEngine::onUp(const PointerInput&) {
  snapHint.reset();
  canvas.requestRender(false);
  if (isPanning) {
    endPan();
  } else if (endpointDrag) {
    endEndpointDrag();
  } else if (grabbed) {
    endGrab();
  } else if (tool == "eraser") {
    erasing = false;
  } else if (tool == "pencil") {
    endPencil();
  } else if (isDragShapeTool() && drawing) {
    commitShape();
  } else if (((tool == "polygon" && style.polygonMode == "equilateral") || tool == "ngon") && drawing) {
    commitEquilateral();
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
  if (isMultiPoint() && !linePts.empty()) {
    finishLine();
    return;
  }
  if (tool == "polygon" && style.polygonMode == "freedraw") {
    closePolygon();
    return;
  }
  CanvasObject* t = target;
  if (!t) {
    const Point p = scenePoint(e);
    const auto& all = canvas.objects();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (!canLabel(**it)) continue;
      const Box box = (*it)->boundingBox();
      if (p.x >= box.left && p.x <= box.right() && p.y >= box.top && p.y <= box.bottom()) {
        t = it->get();
        break;
      }
    }
  }
  if (tool != "select" || !t) return;
  if (calloutTextOf(*t)) {
    editCallout(t);
  } else if (canLabel(*t)) {
    editAttachedLabel(t);
  } else if (t->props.text(SceneProp::qsKind) == "text") {
    canvas.setActiveObject(canvas.shared(t));
    editingText_ = t;
  }
}

// ---------------------------------------------------------------------------
// Eraser and cancelling

void DrawingEngine::eraseObj(CanvasObject* element) {
  if (!element) return;
  removeObjects({element});
  canvas.requestRender();
  commit();
}

void DrawingEngine::clearGhost() {
  if (!ghost) return;
  canvas.remove(ghost.get());
  ghost.reset();
}

void DrawingEngine::cancelTransient() {
  snapHint.reset();
  clearSnapGuides();
  drawing = false;
  startPt.reset();
  if (temp) {
    canvas.remove(temp.get());
    temp.reset();
  }
  if (grabbed) {
    grabbed->selectable = false;
    grabbed->evented = false;
    grabbed.reset();
    grabLast.reset();
    grabMoved = false;
  }
  clearGhost();
  polyPts.clear();
  pencilPts.clear();
  pencilWidths.clear();
  linePts.clear();
  if (editingText_) exitTextEditing();
}

void DrawingEngine::exitTextEditing() { editingText_ = nullptr; }

// ---------------------------------------------------------------------------
// Keys, focus and touches

bool DrawingEngine::keyDown(const KeyInput& e) {
  if (disposed_) return false;
  snapBypassed = e.ctrl || e.meta;
  if (e.inField) return false;
  if (e.key == " ") spaceDown = true;
  if (e.key == "Shift") shiftDown = true;
  if (e.key == "Alt") altDown = true;
  if (e.key == "Escape") {
    if (isMultiPoint() && linePts.size() >= 2) {
      finishLine();
    } else {
      cancelTransient();
    }
    canvas.requestRender(false);
    return false;
  }
  if (e.key == "Enter" && isMultiPoint() && linePts.size() >= 2 && !editingText_) {
    finishLine();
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
  canvas.selection = !viewOnly && tool == "select";
  emit();
}

}  // namespace qs
