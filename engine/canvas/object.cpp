/*
 * Holds what canvas objects share: type names, app properties, placement, and the drawing and
 * reading steps subclasses build on. Placement starts at boxSize, which centerPoint uses to get
 * from left and top to the centre; ownMatrix adds turn, flips, scale and skew, and sceneMatrix the
 * groups above. render draws around that centre, calling renderOwn between save and restore. App
 * properties sit in a sorted linked list, where pack() turns certain values into packed text and
 * readBack or copyOf restores them.
 */
#include "canvas/object.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "canvas/display_list.h"
#include "canvas/group.h"
#include "common/packed_text.h"

namespace qs {

const Json* CanvasObject::inertKey(std::string_view key) const {
  for (const auto& [k, v] : inertKeys) {
    if (k == key) return &v;
  }
  return nullptr;
}

namespace {

struct TypeNameEntry {
  std::string_view name;
  std::string_view lower;
  ObjectType type;
};

// typeName uses the enum's value as the row number, so the rows must stand in the order of
// ObjectType. typeFromName searches by name and does not depend on the order.
constexpr std::array<TypeNameEntry, 12> kTypeNames = {{
    {"Rect", "rect", ObjectType::Rect},
    {"Ellipse", "ellipse", ObjectType::Ellipse},
    {"Circle", "circle", ObjectType::Circle},
    {"Triangle", "triangle", ObjectType::Triangle},
    {"Line", "line", ObjectType::Line},
    {"Polyline", "polyline", ObjectType::Polyline},
    {"Polygon", "polygon", ObjectType::Polygon},
    {"Path", "path", ObjectType::Path},
    {"IText", "itext", ObjectType::IText},
    {"Textbox", "textbox", ObjectType::Textbox},
    {"Group", "group", ObjectType::Group},
    {"Image", "image", ObjectType::Image},
}};

}  // namespace

std::string_view typeName(ObjectType t) {
  const auto i = static_cast<size_t>(t);
  return i < kTypeNames.size() ? kTypeNames[i].name : std::string_view();
}

// Matches the two spellings in the table, so "Rect" and "rect" are found and "RECT" is not.
std::optional<ObjectType> typeFromName(std::string_view name) {
  for (const auto& e : kTypeNames) {
    if (e.name == name || e.lower == name) return e.type;
  }
  if (name == "i-text" || name == "Text" || name == "text") return ObjectType::IText;
  return std::nullopt;
}

bool Paint::paints() const {
  switch (kind) {
    case Kind::Null:
      return false;
    case Kind::Text:
      return !text.empty() && text != "transparent" && text != "none";
    case Kind::Pattern:
      return pattern && pattern->tile;
  }
  return false;
}

void RecordEntry::appendText(std::string& out) const { unpackText(packed, out); }

std::string RecordEntry::text() const { return unpackedText(packed); }

namespace {

// The properties whose list and object values pack() puts away.
constexpr uint32_t putAwayBits() {
  // One bit per property lets putAway test membership with a single mask, which needs these enum
  // values to stay below 32.
  uint32_t bits = 0;
  for (SceneProp p : {SceneProp::qsSloppy, SceneProp::qsOrigin, SceneProp::qsPoly, SceneProp::qsRoundedPoly, SceneProp::qsPencil}) {
    bits |= uint32_t{1} << static_cast<unsigned>(p);
  }
  return bits;
}
constexpr uint32_t kPutAway = putAwayBits();

bool putAway(SceneProp p, const Json& v) { return (kPutAway & (uint32_t{1} << static_cast<unsigned>(p))) && (v.isArray() || v.isObject()); }

// A value put away, read back: its text was written from a value, so it
// reads back as that value.
Json unpackValue(const Json& packed) {
  JsonParseResult parsed = parseJson(unpackedText(packed.asString()));
  return parsed.ok ? std::move(parsed.value) : Json();
}

}  // namespace

// Replaces the packed text by its value in place, so later reads need no unpacking. Raising
// unpacked_ makes the next pack() walk the list again; without it the value would stay unpacked.
Json& AppProps::readBack(const Node& n) const {
  n.value = unpackValue(n.value);
  n.packed = false;
  unpacked_ = true;
  return n.value;
}

// Unpacks into the copy and leaves the node packed, unlike readBack.
std::optional<Json> AppProps::copyOf(SceneProp p) const {
  const Node* n = find(p);
  if (!n) return std::nullopt;
  return n->packed ? unpackValue(n->value) : n->value;
}

void AppProps::set(SceneProp p, Json v) {
  // Asked before v is moved from below, while its kind can still be read.
  if (putAway(p, v)) unpacked_ = true;
  // `at` points at the link to change, the head or some node's next, so inserting at the front
  // needs no case of its own. The list stays sorted by property, with one node for each.
  std::unique_ptr<Node>* at = &head_;
  while (*at && (*at)->prop < p) at = &(*at)->next;
  if (*at && (*at)->prop == p) {
    (*at)->value = std::move(v);
    (*at)->packed = false;
    return;
  }
  auto node = std::make_unique<Node>(p, std::move(v));
  node->next = std::move(*at);
  *at = std::move(node);
  present_ |= bit(p);
}

void AppProps::erase(SceneProp p) {
  std::unique_ptr<Node>* at = &head_;
  while (*at && (*at)->prop < p) at = &(*at)->next;
  // Moving the node's own next into the link that held it frees the node and keeps the rest of the
  // chain.
  if (*at && (*at)->prop == p) *at = std::move((*at)->next);
  present_ &= ~bit(p);
}

// Nodes are appended in the other's order, so the sorting holds, and packed values are copied as
// packed text without being read back.
void AppProps::copyFrom(const AppProps& other) {
  std::unique_ptr<Node>* tail = &head_;
  for (const Node* n = other.head_.get(); n; n = n->next.get()) {
    *tail = std::make_unique<Node>(n->prop, n->value);
    (*tail)->packed = n->packed;
    tail = &(*tail)->next;
  }
  present_ = other.present_;
  unpacked_ = other.unpacked_;
}

void AppProps::pack() {
  if (!unpacked_) return;
  for (Node* n = head_.get(); n; n = n->next.get()) {
    if (n->packed || !putAway(n->prop, n->value)) continue;
    n->value = Json(packText(toJsonText(n->value)));
    n->packed = true;
  }
  unpacked_ = false;
}

bool AppProps::anyPacked() const {
  for (const Node* n = head_.get(); n; n = n->next.get()) {
    if (n->packed) return true;
  }
  return false;
}

std::string_view AppProps::text(SceneProp p) const {
  // A value put away is a list or an object, never a text.
  const Node* n = find(p);
  // The view points into the node's own string, so it must not be kept past a set or erase of the
  // property.
  return n && !n->packed && n->value.isString() ? std::string_view(n->value.asString()) : std::string_view();
}

// ---------------------------------------------------------------------------
// Placement

namespace {

double originFractionX(OriginX o) { return o == OriginX::Left ? -0.5 : o == OriginX::Right ? 0.5 : 0.0; }
double originFractionY(OriginY o) { return o == OriginY::Top ? -0.5 : o == OriginY::Bottom ? 0.5 : 0.0; }

// S * KX * KY without flips.
Matrix scaleSkew(double sx, double sy, double skewXDeg, double skewYDeg) {
  Matrix m = Matrix::scaling(sx, sy);
  // The tangent goes into c, so x moves by tan(skewX) * y: at 45 degrees a point 10 down shifts 10
  // sideways before the scaling.
  if (skewXDeg != 0) m = multiply(m, Matrix{1, 0, std::tan(degreesToRadians(skewXDeg)), 1, 0, 0});
  if (skewYDeg != 0) m = multiply(m, Matrix{1, std::tan(degreesToRadians(skewYDeg)), 0, 1, 0, 0});
  return m;
}

}  // namespace

// The outer box before turning. For width 98, stroke 2, scale 2 and no padding, a scaled stroke
// gives (98 + 2) * 2 = 200, while a uniform one keeps its thickness and gives 98 * 2 + 2 = 198.
// With skew the corners go through the matrix and the box around them is taken.
Point CanvasObject::boxSize() const {
  const double s = strokeWidth;
  const Point pad = outerPad();
  const double padW = width + pad.x;
  const double padH = height + pad.y;
  if (skewX == 0 && skewY == 0) {
    if (strokeUniform) return {padW * scaleX + s, padH * scaleY + s};
    return {(padW + s) * scaleX, (padH + s) * scaleY};
  }
  const double w = strokeUniform ? padW : padW + s;
  const double h = strokeUniform ? padH : padH + s;
  const Matrix m = scaleSkew(scaleX, scaleY, skewX, skewY);
  BoundsBuilder b;
  for (Point corner : {Point{-w / 2, -h / 2}, Point{w / 2, -h / 2}, Point{w / 2, h / 2}, Point{-w / 2, h / 2}}) {
    b.add(m.apply(corner));
  }
  const Box box = b.box();
  if (strokeUniform) return {box.width + s, box.height + s};
  return {box.width, box.height};
}

// left and top name the origin point, so the offset to the centre is worked out unturned and then
// rotated. A 100 by 50 box with its left-top origin at (100, 100) has its centre at (150, 125); at
// 90 degrees the offset (50, 25) becomes (-25, 50) and the centre (75, 150).
Point CanvasObject::centerPoint() const {
  const Point size = boxSize();
  const Point offset{-originFractionX(originX) * size.x, -originFractionY(originY) * size.y};
  if (angle == 0) return {left + offset.x, top + offset.y};
  const Point turned = Matrix::rotation(angle).apply(offset);
  return {left + turned.x, top + turned.y};
}

// Inverts centerPoint with the size, angle and origin as they are now. Set those first: changing
// them afterwards moves the centre.
void CanvasObject::setCenterPoint(Point c) {
  const Point size = boxSize();
  const Point offset{-originFractionX(originX) * size.x, -originFractionY(originY) * size.y};
  const Point turned = angle == 0 ? offset : Matrix::rotation(angle).apply(offset);
  left = c.x - turned.x;
  top = c.y - turned.y;
}

// Flips enter as negated scales, while boxSize uses the plain ones, so a flip mirrors the object
// about its centre without moving it.
Matrix CanvasObject::ownMatrix() const {
  const Point c = centerPoint();
  Matrix m = Matrix::translation(c.x, c.y);
  if (angle != 0) m = multiply(m, Matrix::rotation(angle));
  m = multiply(m, scaleSkew(flipX ? -scaleX : scaleX, flipY ? -scaleY : scaleY, skewX, skewY));
  return m;
}

Matrix CanvasObject::sceneMatrix() const {
  Matrix m = ownMatrix();
  // Goes from the innermost group outwards; each matrix is put on the left because it applies
  // after what m already holds.
  for (const Group* g = group_; g; g = g->group()) m = multiply(g->ownMatrix(), m);
  return m;
}

Box CanvasObject::boundingBox() const {
  const Matrix m = sceneMatrix();
  const double grow = strokeUniform ? 0 : strokeWidth;
  const Point pad = outerPad();
  const double w = width + pad.x + grow;
  const double h = height + pad.y + grow;
  BoundsBuilder b;
  for (Point corner : {Point{-w / 2, -h / 2}, Point{w / 2, -h / 2}, Point{w / 2, h / 2}, Point{-w / 2, h / 2}}) {
    b.add(m.apply(corner));
  }
  Box box = b.box();
  // A uniform stroke keeps its thickness under any scale, so half of it is added on each side
  // after the transform rather than to the corners before it.
  if (strokeUniform && strokeWidth > 0) {
    box.left -= strokeWidth / 2;
    box.top -= strokeWidth / 2;
    box.width += strokeWidth;
    box.height += strokeWidth;
  }
  return box;
}

// ---------------------------------------------------------------------------
// Drawing

void CanvasObject::render(DisplayList& out) const {
  if (!visible) return;
  out.save();
  out.transform(ownMatrix());
  if (opacity != 1) out.alpha(opacity);
  if (globalCompositeOperation != "source-over") out.composite(globalCompositeOperation);
  renderBackground(out);
  renderOwn(out);
  out.restore();
}

void CanvasObject::renderBackground(DisplayList& out) const {
  if (!backgroundColor.empty()) out.fillRect(-width / 2, -height / 2, width, height, out.inkRule().surface(backgroundColor));
}

void CanvasObject::emitFill(DisplayList& out) const {
  if (!fill.paints()) return;
  const bool evenOdd = fillRule == FillRule::EvenOdd;
  if (fill.kind == Paint::Kind::Text) {
    std::string_view colour = fill.text;
    if (fillIsInk(*this)) colour = out.ink(colour);
    else if (isNoteSheet(*this)) colour = out.inkRule().surface(colour);
    out.fillColour(colour, evenOdd);
    return;
  }
  const PatternFill& p = *fill.pattern;
  // The tile is laid from the top-left corner of the object's box.
  const Matrix place = multiply(Matrix::translation(-width / 2 + p.offsetX, -height / 2 + p.offsetY), p.patternTransform);
  // A hatch's marks are ink in the colour its tile was drawn in.
  if (const std::string_view hatch = props.text(SceneProp::qsFillHatch); !hatch.empty() && hatch != "none" && hatch != "solid") {
    const std::string_view drawn = props.text(SceneProp::qsFillColor);
    // An ink equal to the drawn colour means the tile already has the right marks, so the plain
    // pattern below is used.
    if (const std::string_view ink = out.ink(drawn); ink != drawn) {
      out.fillTintedPattern(p.tile->picture().handle, p.repeat, place, evenOdd, ink);
      return;
    }
  }
  out.fillPattern(p.tile->picture().handle, p.repeat, place, evenOdd);
}

void CanvasObject::emitStroke(DisplayList& out) const {
  // Written as !(strokeWidth > 0) so that NaN is turned away along with zero and negative widths.
  if (stroke.kind != Paint::Kind::Text || !stroke.paints() || !(strokeWidth > 0)) return;
  DisplayList::StrokeStyle s;
  s.colour = out.ink(stroke.text);
  s.width = strokeWidth;
  s.cap = static_cast<int>(strokeLineCap);
  s.join = static_cast<int>(strokeLineJoin);
  s.miterLimit = strokeMiterLimit;
  s.uniform = strokeUniform;
  s.dashOffset = strokeDashOffset;
  s.dashes = strokeDashArray && !strokeDashArray->empty() ? &*strokeDashArray : nullptr;
  out.stroke(s);
}

void CanvasObject::paintPath(DisplayList& out) const {
  if (paintFirst == PaintFirst::Stroke) {
    emitStroke(out);
    emitFill(out);
  } else {
    emitFill(out);
    emitStroke(out);
  }
}

// ---------------------------------------------------------------------------
// Reading helpers

double CanvasObject::writtenStrokeWidth() const {
  // While strokeWidth still equals the stored value after clamping, the stored one is written: a
  // stored -3 with a strokeWidth of 0 is saved as -3. Once strokeWidth is set to 5, 5 is saved.
  if (storedStrokeWidth && strokeWidth == std::clamp(*storedStrokeWidth, 0.0, kMaxStrokeWidth)) return *storedStrokeWidth;
  return strokeWidth;
}

// On false `out` keeps what it held. A value of the wrong kind is noted; null and numbers that are
// not finite are passed over without a note.
bool ReviveContext::number(std::string_view key, const Json& v, double& out) {
  if (v.isNumber() && std::isfinite(v.asNumber())) {
    out = v.asNumber();
    return true;
  }
  // Numbers that were not finite are stored as null: the default stands.
  if (!v.isNull() && !v.isNumber()) note(std::string(key) + " is not a number");
  return false;
}

bool ReviveContext::flag(std::string_view key, const Json& v, bool& out) {
  if (v.isBool()) {
    out = v.asBool();
    return true;
  }
  if (!v.isNull()) note(std::string(key) + " is not true or false");
  return false;
}

bool ReviveContext::text(std::string_view key, const Json& v, std::string& out) {
  if (v.isString()) {
    out = v.asString();
    return true;
  }
  if (!v.isNull()) note(std::string(key) + " is not a text");
  return false;
}

}  // namespace qs
