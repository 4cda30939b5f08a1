/*
 * Turns canvas objects into the text of a DXF drawing. buildDxf flattens groups into leaves, makes
 * at most one entity of each leaf, and gives layers and entities their handles. Only then does it
 * write the sections, because the header needs the next free handle and the extents of the
 * entities. Geometry is taken in scene coordinates, with y down, and turned over by filePoint as
 * it enters an Entity, so the writing code never changes a sign. Handles below 1A are fixed and
 * are referred to by number from several tables, so they must be changed together. Objects that
 * give no usable entity are counted as skipped.
 */
#include "export/dxf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "canvas/group.h"
#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/polyline.h"
#include "canvas/text.h"
#include "common/numbers.h"
#include "export/svg_writer.h"
#include "export/xml_text.h"

namespace qs {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Decides whether an outline taken by geometryPoints is marked closed; other kinds, such as
// "pencil" and "spline", stay open. Rect objects don't come through here, since entityOf closes
// them itself.
bool closedKind(std::string_view kind) {
  static constexpr std::array<std::string_view, 8> kClosed = {"rect",    "triangle", "diamond",   "polygon",
                                                              "ngon",    "cloud",    "blockarrow", "ribbon"};
  return std::find(kClosed.begin(), kClosed.end(), kind) != kClosed.end();
}

bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// An entity in file coordinates (y already negated).
struct Entity {
  // The order of the kinds is also the order of kTypes in buildDxf, which is indexed by it.
  enum class Kind { Polyline, Text, Circle, Ellipse } kind = Kind::Polyline;
  std::vector<Point> points;
  bool closed = false;
  Point at;            // text alignment point, circle or ellipse centre
  double size = 0;     // text height, circle radius, ellipse ratio
  Point major;         // ellipse major-axis end point, relative
  std::string value;   // text
};

// DXF has y pointing up, so y changes sign. Zero is treated apart to avoid a negative zero: (10,
// 20) becomes (10, -20), and (10, 0) stays as it is.
Point filePoint(Point scene) { return {scene.x, scene.y == 0 ? 0 : -scene.y}; }

// Returns scene coordinates, since storedArrowRoute uses them as they are, while entityOf still
// has to pass them through filePoint. Nothing is returned for an object without points or of a
// type not handled here.
std::optional<std::vector<Point>> geometryPoints(const CanvasObject& o) {
  const Matrix m = o.sceneMatrix();
  const Point offset = o.geometryCenter();
  std::vector<Point> out;
  if (o.type() == ObjectType::Polyline || o.type() == ObjectType::Polygon) {
    const auto& poly = static_cast<const PolyObject&>(o);
    if (poly.points.empty()) return std::nullopt;
    // Stored points are made relative to the geometry's centre before the matrix places them.
    for (Point p : poly.points) out.push_back(m.apply({p.x - offset.x, p.y - offset.y}));
    return out;
  }
  if (o.type() == ObjectType::Path) {
    for (const PathCommand& c : static_cast<const Path&>(o).commands()) {
      // Only a command's end point, its last two numbers, is kept, so a curve becomes a straight
      // segment: a 'C' with six numbers gives its fifth and sixth. Closing commands add no point;
      // closedKind settles closing.
      if (c.op == 'Z' || c.op == 'z' || c.argc < 2) continue;
      out.push_back(m.apply({c[c.argc - 2] - offset.x, c[c.argc - 1] - offset.y}));
    }
    if (out.empty()) return std::nullopt;
    return out;
  }
  if (o.type() == ObjectType::Triangle) {
    // The three corners the canvas draws.
    const double w = o.width / 2, h = o.height / 2;
    for (Point p : {Point{-w, h}, Point{0, -h}, Point{w, h}}) out.push_back(m.apply(p));
    return out;
  }
  return std::nullopt;
}

// The first matching rule's entity, or nothing when none matches or the
// geometry cannot be taken.
std::optional<Entity> entityOf(const CanvasObject& o, std::string_view kind, const ArrowRoute& route) {
  Entity e;
  if (kind == "arrow") {
    // The kind is tested before the object type because an arrow is a group, which the switch
    // below would not turn into an entity. An empty route function counts as no route.
    std::vector<Point> pts = route ? route(o) : std::vector<Point>{};
    if (pts.size() < 2) return std::nullopt;
    for (Point& p : pts) p = filePoint(p);
    e.points = std::move(pts);
    return e;
  }
  const Box box = o.boundingBox();
  switch (o.type()) {
    case ObjectType::IText:
    case ObjectType::Textbox: {
      const auto& t = static_cast<const Text&>(o);
      e.kind = Entity::Kind::Text;
      // Text is placed by the bottom left corner of its box: left 10, top 20 and height 30 give
      // (10, -50).
      e.at = filePoint({box.left, box.top + box.height});
      // A scale of zero would give text of no height, so it counts as 1; without a font size, the
      // height is four fifths of the box.
      const double sy = o.scaleY == 0 ? 1 : o.scaleY;
      e.size = t.fontSize > 0 ? t.fontSize * sy : 0.8 * box.height;
      appendOneLine(e.value, t.text);
      return e;
    }
    case ObjectType::Ellipse: {
      const Point c = box.center();
      const double rx = box.width / 2, ry = box.height / 2;
      e.at = filePoint(c);
      // Half-axes less than 0.5 apart make a circle. This also catches a box of zero size, which
      // would otherwise divide by zero below.
      if (std::fabs(rx - ry) < 0.5) {
        e.kind = Entity::Kind::Circle;
        e.size = rx;
        return e;
      }
      e.kind = Entity::Kind::Ellipse;
      const double major = std::max(rx, ry), minor = std::min(rx, ry);
      // The major axis is a vector from the centre and the size is minor over major, at most 1. A
      // box 60 wide and 100 high gives {0, 50} and 0.6.
      e.major = rx >= ry ? Point{major, 0} : Point{0, major};
      e.size = minor / major;
      return e;
    }
    case ObjectType::Circle:
      e.kind = Entity::Kind::Circle;
      e.at = filePoint(box.center());
      e.size = box.width / 2;
      return e;
    case ObjectType::Line: {
      const auto& line = static_cast<const Line&>(o);
      const Matrix m = o.sceneMatrix();
      const Point s = line.relativeStart();
      // The line's ends lie opposite each other about its centre, so the second is the first
      // negated.
      e.points = {filePoint(m.apply(s)), filePoint(m.apply({-s.x, -s.y}))};
      return e;
    }
    case ObjectType::Rect:
      e.points = {filePoint({box.left, box.top}), filePoint({box.right(), box.top}),
                  filePoint({box.right(), box.bottom()}), filePoint({box.left, box.bottom()})};
      e.closed = true;
      return e;
    default:
      break;
  }
  auto pts = geometryPoints(o);
  if (!pts || pts->size() < 2) return std::nullopt;
  for (Point& p : *pts) p = filePoint(p);
  e.points = std::move(*pts);
  e.closed = closedKind(kind);
  return e;
}

// Checks the fields of all kinds, as the unused ones keep their defaults. NaN and infinity can't
// be written as DXF numbers and would also spoil the view's extents.
bool entityIsFinite(const Entity& e) {
  for (Point p : e.points) {
    if (!finite(p)) return false;
  }
  return finite(e.at) && finite(e.major) && std::isfinite(e.size);
}

// Collects the file as DXF's pairs of lines: a group code, then its value.
class DxfText {
 public:
  // The value must stay on one line, since a line break inside it would make the reader take text
  // for the next group code.
  void pair(int code, std::string_view value) {
    appendNumberText(out_, code);
    out_ += '\n';
    appendOneLine(out_, value);
    out_ += '\n';
  }
  void pair(int code, double value) {
    appendNumberText(out_, code);
    out_ += '\n';
    // Writes a negative zero as plain 0.
    appendNumberText(out_, value == 0 ? 0.0 : value);
    out_ += '\n';
  }
  void pair(int code, int value) { pair(code, static_cast<double>(value)); }
  void end() { out_ += "0\nEOF"; }
  std::string& text() { return out_; }

 private:
  std::string out_;
};

// The loop runs at least once, so 0 gives "0". 0x1A gives 'A' first, then '1' is put in front:
// "1A".
std::string hexHandle(unsigned h) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[h & 15]);
    h >>= 4;
  } while (h);
  return out;
}

// Goes through groups at any depth, in drawing order. Arrow groups stay whole, because entityOf
// draws them from their route and not from their members.
void collectLeaves(const CanvasObject& o, std::vector<const CanvasObject*>& out) {
  if (o.type() == ObjectType::Group && o.props.text(SceneProp::qsKind) != "arrow") {
    // A group that is not drawn takes its members with it.
    if (!isExportable(o)) return;
    for (const auto& m : static_cast<const Group&>(o).objects()) collectLeaves(*m, out);
    return;
  }
  out.push_back(&o);
}

}  // namespace

// The number goes into the layer record as its colour (group 62). A kind not named here lands on
// "Sketch", even one that closedKind closes, such as "cloud".
DxfLayer dxfLayerOf(std::string_view kind) {
  if (kind == "line") return {"Lines", 5};
  if (kind == "arrow") return {"Arrows", 1};
  if (kind == "rect") return {"Rectangles", 3};
  if (kind == "circle") return {"Circles", 4};
  if (kind == "triangle" || kind == "diamond" || kind == "polygon" || kind == "ngon") return {"Polygons", 3};
  if (kind == "spline") return {"Splines", 6};
  if (kind == "pencil") return {"Pencil", 2};
  if (kind == "text") return {"Text", 7};
  return {"Sketch", 7};
}

// Finds an arrow's route in scene coordinates: the stored local route if it has two points or
// more, otherwise the straight line between the ends of the shaft. An empty result means there is
// no route.
std::vector<Point> storedArrowRoute(const CanvasObject& arrow) {
  std::vector<Point> out;
  if (arrow.type() != ObjectType::Group) return out;
  const auto& group = static_cast<const Group&>(arrow);
  const Json* info = arrow.props.get(SceneProp::qsArrow);
  const Matrix m = arrow.sceneMatrix();
  if (info && info->isObject()) {
    if (const Json* route = info->find("localRoute"); route && route->isArray()) {
      for (const Json& p : route->asArray()) {
        // A point may be an object with x and y or an array whose first two items are the numbers.
        const Json* x = p.isObject() ? p.find("x") : nullptr;
        const Json* y = p.isObject() ? p.find("y") : nullptr;
        if (p.isArray() && p.asArray().size() >= 2) {
          x = &p.asArray()[0];
          y = &p.asArray()[1];
        }
        // One unreadable point gives up the whole route, without trying the shaft; a readable
        // route that is merely too short does go on to the shaft.
        if (!x || !y || !x->isNumber() || !y->isNumber()) return {};
        out.push_back(m.apply({x->asNumber(), y->asNumber()}));
      }
      if (out.size() >= 2) return out;
      out.clear();
    }
  }
  // The shaft: the group's first member when it is a line or a path.
  if (group.objects().empty()) return out;
  const CanvasObject& shaft = *group.objects().front();
  Point a, b;
  if (shaft.type() == ObjectType::Line) {
    const Point s = static_cast<const Line&>(shaft).relativeStart();
    // The shaft is a member with its own scene matrix, so the group's matrix m must not be used
    // here.
    const Matrix sm = shaft.sceneMatrix();
    a = sm.apply(s);
    b = sm.apply({-s.x, -s.y});
  } else if (shaft.type() == ObjectType::Path) {
    const auto pts = geometryPoints(shaft);
    if (!pts || pts->size() < 2) return out;
    a = pts->front();
    b = pts->back();
  } else {
    return out;
  }
  const double len = std::hypot(b.x - a.x, b.y - a.y);
  // The head's size follows the stroke, with a minimum of 8: a stroke of 3 gives 12, a stroke of 1
  // gives 8.
  const double head = std::max(8.0, 4 * shaft.strokeWidth);
  auto inset = [&](std::string_view cap) { return cap == "closed" ? 0.6 * head : cap == "dot" ? 0.4 * head : 0.0; };
  std::string_view startCap, endCap;
  if (info && info->isObject()) {
    if (const Json* c = info->find("startCap"); c && c->isString()) startCap = c->asString();
    if (const Json* c = info->find("endCap"); c && c->isString()) endCap = c->asString();
  }
  // Moves both ends outward, along the shaft, by the length its cap takes up. With stroke 1 and a
  // "closed" end cap, a shaft from (0, 0) to (100, 0) ends at (104.8, 0). A shaft of no length has
  // no direction and stays as it is.
  if (len > 0) {
    const Point u{(b.x - a.x) / len, (b.y - a.y) / len};
    const double si = inset(startCap), ei = inset(endCap);
    a = {a.x - u.x * si, a.y - u.y * si};
    b = {b.x + u.x * ei, b.y + u.y * ei};
  }
  return {a, b};
}

// Each leaf is either left out silently because it is not exportable, counted as skipped, or
// counted as exported with one entity.
DxfResult buildDxf(const std::vector<ObjectPtr>& objects, const ArrowRoute& route) {
  DxfResult result;
  std::vector<const CanvasObject*> leaves;
  for (const auto& o : objects) collectLeaves(*o, leaves);

  // Layers and entities in the order of first use; handles from 1A on.
  struct LayerEntry {
    DxfLayer layer;
    unsigned handle;
  };
  std::vector<LayerEntry> layers;
  struct Placed {
    Entity entity;
    std::string_view layer;
    unsigned handle;
  };
  std::vector<Placed> entities;
  // Shared by layers and entities, so no handle occurs twice. Two lines alone give layer 1A,
  // entities 1B and 1C, and 1D as the next free handle.
  unsigned next = 0x1A;
  for (const CanvasObject* leaf : leaves) {
    if (!isExportable(*leaf)) continue;
    const std::string_view kind = leaf->props.text(SceneProp::qsKind);
    if (kind == "image" || kind == "frame" || kind == "paint-region") {
      ++result.skipped;
      continue;
    }
    const DxfLayer layer = dxfLayerOf(kind);
    // The layer is entered before its entity is made, so it stays in the table even if this object
    // is then skipped.
    if (std::none_of(layers.begin(), layers.end(), [&](const LayerEntry& l) { return l.layer.name == layer.name; })) {
      layers.push_back({layer, next++});
    }
    auto entity = entityOf(*leaf, kind, route);
    if (!entity || !entityIsFinite(*entity)) {
      ++result.skipped;
      continue;
    }
    entities.push_back({std::move(*entity), layer.name, next++});
    ++result.exported;
  }

  // The view box: the extents of the entities in file coordinates.
  BoundsBuilder view;
  for (const Placed& p : entities) {
    const Entity& e = p.entity;
    switch (e.kind) {
      case Entity::Kind::Polyline:
        for (Point v : e.points) view.add(v);
        break;
      case Entity::Kind::Text:
        // The width of the text is not known here, so a margin of 100 on each side of its point
        // stands for it.
        view.add({e.at.x - 100, e.at.y - 100});
        view.add({e.at.x + 100, e.at.y + 100});
        break;
      case Entity::Kind::Circle:
        view.add({e.at.x - e.size, e.at.y - e.size});
        view.add({e.at.x + e.size, e.at.y + e.size});
        break;
      case Entity::Kind::Ellipse: {
        // Takes the longer half-axis in both directions, which covers the ellipse whichever way it
        // lies.
        const double r = std::hypot(e.major.x, e.major.y);
        view.add({e.at.x - r, e.at.y - r});
        view.add({e.at.x + r, e.at.y + r});
        break;
      }
    }
  }
  Point centre{0, 0};
  // Used when there are no entities and when they have no height, as with a single horizontal
  // line; a view of height 0 would show nothing.
  double viewHeight = 200;
  if (!view.empty()) {
    const Box b = view.box();
    centre = b.center();
    viewHeight = b.height == 0 ? 200 : b.height;
  }

  DxfText w;
  const std::string tableOwner = "0";
  // HEADER
  w.pair(0, "SECTION");
  w.pair(2, "HEADER");
  w.pair(9, "$ACADVER");
  w.pair(1, "AC1021");
  w.pair(9, "$LASTSAVEDBY");
  w.pair(1, "Quilora Sketch");
  w.pair(9, "$HANDSEED");
  // The seed must lie above each handle in use, which holds because layers and entities were
  // numbered before the header is written.
  w.pair(5, hexHandle(next));
  w.pair(9, "$INSUNITS");
  w.pair(70, 0);
  w.pair(9, "$CLAYER");
  w.pair(8, "0");
  w.pair(9, "$VIEWCTR");
  w.pair(10, centre.x);
  w.pair(20, centre.y);
  w.pair(0, "ENDSEC");
  // CLASSES
  w.pair(0, "SECTION");
  w.pair(2, "CLASSES");
  w.pair(0, "ENDSEC");
  // TABLES
  w.pair(0, "SECTION");
  w.pair(2, "TABLES");
  // The count should match the records that follow. The fixed table handles run from 1 to 9, and
  // each record names its table's handle as its owner.
  auto table = [&](std::string_view name, unsigned handle, int count) {
    w.pair(0, "TABLE");
    w.pair(2, name);
    w.pair(5, hexHandle(handle));
    w.pair(330, tableOwner);
    w.pair(100, "AcDbSymbolTable");
    w.pair(70, count);
  };
  // DIMSTYLE records carry their handle under group 105 instead of 5, hence the last parameter.
  auto record = [&](std::string_view type, unsigned handle, unsigned owner, std::string_view subclass,
                    std::string_view name, int handleCode = 5) {
    w.pair(0, type);
    w.pair(handleCode, hexHandle(handle));
    w.pair(330, hexHandle(owner));
    w.pair(100, "AcDbSymbolTableRecord");
    w.pair(100, subclass);
    w.pair(2, name);
  };
  auto endTable = [&] { w.pair(0, "ENDTAB"); };

  table("VPORT", 1, 1);
  record("VPORT", 0x19, 1, "AcDbViewportTableRecord", "*Active");
  w.pair(70, 0);
  w.pair(10, 0);
  w.pair(20, 0);
  w.pair(11, 1);
  w.pair(21, 1);
  // This centre and the height in group 40 below make the drawing open on its own extents.
  w.pair(12, centre.x);
  w.pair(22, centre.y);
  for (int code : {13, 23}) w.pair(code, 0);
  for (int code : {14, 24, 15, 25}) w.pair(code, 10);
  w.pair(16, 0);
  w.pair(26, 0);
  w.pair(36, 1);
  w.pair(17, 0);
  w.pair(27, 0);
  w.pair(37, 0);
  w.pair(40, viewHeight);
  w.pair(41, 2);
  w.pair(42, 50);
  for (int code : {43, 44, 50, 51, 71}) w.pair(code, 0);
  w.pair(72, 100);
  w.pair(73, 1);
  w.pair(74, 3);
  w.pair(75, 0);
  w.pair(76, 1);
  w.pair(77, 0);
  w.pair(78, 0);
  w.pair(281, 0);
  w.pair(65, 1);
  w.pair(110, 0);
  w.pair(120, 0);
  w.pair(130, 0);
  w.pair(111, 1);
  w.pair(121, 0);
  w.pair(131, 0);
  w.pair(112, 0);
  w.pair(122, 1);
  w.pair(132, 0);
  w.pair(79, 0);
  w.pair(146, 0);
  w.pair(348, "10020");
  w.pair(60, 7);
  w.pair(61, 5);
  w.pair(292, 1);
  w.pair(282, 1);
  w.pair(141, 0);
  w.pair(142, 0);
  w.pair(63, 250);
  w.pair(421, 3358443);
  endTable();

  table("LTYPE", 2, 3);
  const std::array<std::pair<std::string_view, std::string_view>, 3> ltypes = {
      {{"ByBlock", ""}, {"ByLayer", ""}, {"Continuous", "Solid line"}}};
  // The handles run from 12 to 14, just below layer "0" at 15.
  for (size_t i = 0; i < ltypes.size(); ++i) {
    record("LTYPE", 0x12 + static_cast<unsigned>(i), 2, "AcDbLinetypeTableRecord", ltypes[i].first);
    w.pair(70, 0);
    w.pair(3, ltypes[i].second);
    w.pair(72, 65);
    w.pair(73, 0);
    w.pair(40, 0);
  }
  endTable();

  // One more than the layers in use, for layer "0", which is written first and which the header
  // names as current.
  table("LAYER", 3, static_cast<int>(layers.size() + 1));
  auto layerRecord = [&](unsigned handle, std::string_view name, int aci) {
    record("LAYER", handle, 3, "AcDbLayerTableRecord", name);
    w.pair(70, 0);
    w.pair(62, aci);
    // The line type table holds "Continuous"; the layers name it so.
    w.pair(6, "Continuous");
    w.pair(370, 0);
    w.pair(390, "0");
  };
  layerRecord(0x15, "0", 7);
  for (const LayerEntry& l : layers) layerRecord(l.handle, l.layer.name, l.layer.aci);
  endTable();

  table("STYLE", 4, 1);
  record("STYLE", 0x16, 4, "AcDbTextStyleTableRecord", "Standard");
  w.pair(70, 0);
  w.pair(40, 0);
  w.pair(41, 1);
  w.pair(50, 0);
  w.pair(71, 0);
  w.pair(42, 1);
  w.pair(3, "txt");
  w.pair(4, "");
  endTable();

  table("VIEW", 5, 0);
  endTable();
  table("UCS", 6, 0);
  endTable();

  table("APPID", 7, 1);
  record("APPID", 0x17, 7, "AcDbRegAppTableRecord", "ACAD");
  w.pair(70, 0);
  endTable();

  table("DIMSTYLE", 8, 1);
  w.pair(100, "AcDbDimStyleTable");
  record("DIMSTYLE", 0x18, 8, "AcDbDimStyleTableRecord", "Standard", 105);
  w.pair(70, 0);
  // The handle of the "Standard" text style above (0x16), written as text; the two must change
  // together.
  w.pair(340, "16");
  endTable();

  table("BLOCK_RECORD", 9, 2);
  // C and F own the blocks written below, and C also owns each entity of the drawing.
  for (auto [handle, name] : {std::pair<unsigned, std::string_view>{0xC, "*Model_Space"}, {0xF, "*Paper_Space"}}) {
    record("BLOCK_RECORD", handle, 9, "AcDbBlockTableRecord", name);
    w.pair(70, 0);
    w.pair(280, 1);
    w.pair(281, 0);
  }
  endTable();
  w.pair(0, "ENDSEC");

  // BLOCKS
  w.pair(0, "SECTION");
  w.pair(2, "BLOCKS");
  struct Block {
    unsigned begin, end, owner;
    std::string_view name;
  };
  // Both blocks are left empty: what belongs to model space stands in the ENTITIES section. Each
  // owner is the handle of the block record with the same name.
  for (const Block& b : {Block{0xD, 0xE, 0xC, "*Model_Space"}, Block{0x10, 0x11, 0xF, "*Paper_Space"}}) {
    w.pair(0, "BLOCK");
    w.pair(5, hexHandle(b.begin));
    w.pair(330, hexHandle(b.owner));
    w.pair(100, "AcDbEntity");
    w.pair(8, "0");
    w.pair(100, "AcDbBlockBegin");
    w.pair(2, b.name);
    w.pair(70, 0);
    w.pair(10, 0);
    w.pair(20, 0);
    w.pair(30, 0);
    w.pair(3, b.name);
    w.pair(1, "");
    w.pair(0, "ENDBLK");
    w.pair(5, hexHandle(b.end));
    w.pair(100, "AcDbEntity");
    w.pair(8, "0");
    w.pair(100, "AcDbBlockEnd");
  }
  w.pair(0, "ENDSEC");

  // ENTITIES
  w.pair(0, "SECTION");
  w.pair(2, "ENTITIES");
  for (const Placed& p : entities) {
    const Entity& e = p.entity;
    static constexpr std::array<std::string_view, 4> kTypes = {"LWPOLYLINE", "TEXT", "CIRCLE", "ELLIPSE"};
    w.pair(0, kTypes[static_cast<size_t>(e.kind)]);
    w.pair(5, hexHandle(p.handle));
    w.pair(330, "C");
    w.pair(100, "AcDbEntity");
    w.pair(8, p.layer);
    switch (e.kind) {
      case Entity::Kind::Polyline:
        w.pair(100, "AcDbPolyline");
        // Must equal the number of 10/20 pairs below. A closed outline doesn't repeat its first
        // point, as the flag in group 70 makes the reader join the ends.
        w.pair(90, static_cast<int>(e.points.size()));
        w.pair(70, e.closed ? 1 : 0);
        w.pair(43, 0);
        w.pair(38, 0);
        w.pair(39, 0);
        for (Point v : e.points) {
          w.pair(10, v.x);
          w.pair(20, v.y);
        }
        break;
      case Entity::Kind::Text:
        w.pair(100, "AcDbText");
        w.pair(10, e.at.x);
        w.pair(20, e.at.y);
        w.pair(30, 0);
        w.pair(40, e.size);
        w.pair(1, e.value);
        w.pair(7, "STANDARD");
        // The format has TEXT repeat its subclass marker before the vertical alignment; none is
        // given, so the default, the baseline, holds.
        w.pair(100, "AcDbText");
        break;
      case Entity::Kind::Circle:
        w.pair(100, "AcDbCircle");
        w.pair(10, e.at.x);
        w.pair(20, e.at.y);
        w.pair(30, 0);
        w.pair(40, e.size);
        break;
      case Entity::Kind::Ellipse:
        w.pair(100, "AcDbEllipse");
        w.pair(10, e.at.x);
        w.pair(20, e.at.y);
        w.pair(30, 0);
        w.pair(11, e.major.x);
        w.pair(21, e.major.y);
        w.pair(31, 0);
        w.pair(40, e.size);
        // Start and end parameter: from 0 to a full turn gives the whole ellipse, not an arc.
        w.pair(41, 0);
        w.pair(42, kTwoPi);
        break;
    }
    // Tested after each entity, so that an oversized drawing stops early. The result then has no
    // text and both counts at 0, only the message.
    if (w.text().size() > kMaxDxfBytes) {
      return {{}, 0, 0, std::string(kDxfTooLarge)};
    }
  }
  w.pair(0, "ENDSEC");

  // OBJECTS
  w.pair(0, "SECTION");
  w.pair(2, "OBJECTS");
  // The first dictionary is the root and has no owner. Its entry ACAD_GROUP points to the empty
  // dictionary B, which names A as its owner.
  w.pair(0, "DICTIONARY");
  w.pair(5, "A");
  w.pair(330, "0");
  w.pair(100, "AcDbDictionary");
  w.pair(281, 1);
  w.pair(3, "ACAD_GROUP");
  w.pair(350, "B");
  w.pair(0, "DICTIONARY");
  w.pair(5, "B");
  w.pair(330, "A");
  w.pair(100, "AcDbDictionary");
  w.pair(281, 0);
  w.pair(0, "ENDSEC");
  w.end();
  result.text = std::move(w.text());
  return result;
}

}  // namespace qs
