// Attached labels: texts written inside a shape or on an arrow, kept fitted
// to an area of their element (centred on it, as wide as it, turned with
// it, shrunk until they fit) by every layout pass.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "canvas/group.h"
#include "canvas/path.h"
#include "canvas/text.h"
#include "connectors/arrow_geometry.h"
#include "content/content.h"
#include "core/drawing_engine.h"
#include "document/element_sets.h"

namespace qs {

namespace {

// The shrinking in fitLabel stops at this size. It is no lower bound for a label whose recorded
// size is already smaller.
constexpr double kMinLabelSize = 8;

bool isWrappingText(const CanvasObject& o) { return o.type() == ObjectType::Textbox; }

bool isLabel(const CanvasObject& o) { return isWrappingText(o) && o.props.has(SceneProp::qsLabel); }
// Looks into groups too, so a group counts as bearing a label when one lies anywhere inside it.
bool bearsLabel(const CanvasObject& o) { return anyFlattened(o, isLabel); }

// A free text without a single character (gone once nobody edits it).
bool isEmptyFreeText(const CanvasObject& o) {
  return (o.type() == ObjectType::IText || o.type() == ObjectType::Textbox) && static_cast<const Text&>(o).text.empty() &&
         !o.props.has(SceneProp::qsLabel);
}

double number(const Json* v, double fallback) {
  return v && v->isNumber() && std::isfinite(v->asNumber()) ? v->asNumber() : fallback;
}

// The luma of "#rrggbb" (either case); nothing for any other text.
std::optional<double> hexLuma(std::string_view c) {
  if (c.size() != 7 || c[0] != '#') return std::nullopt;
  int v[6];
  for (size_t i = 0; i < 6; ++i) {
    const char ch = c[i + 1];
    if (ch >= '0' && ch <= '9') v[i] = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v[i] = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v[i] = ch - 'A' + 10;
    else return std::nullopt;
  }
  const double r = v[0] * 16 + v[1], g = v[2] * 16 + v[3], b = v[4] * 16 + v[5];
  // "#ff8000" gives 255, 128 and 0, so 76.2 + 75.1 + 0 = 151.4 on a scale from 0 to 255. That is
  // above the 145 at which editAttachedLabel takes dark ink.
  return 0.299 * r + 0.587 * g + 0.114 * b;
}

}  // namespace

// The area a label may fill, in scene coordinates: fitLabels converts it for labels that lie in a
// group. Arrows are measured along their route, other elements by their size and kind.
LabelBox Content::labelBox(const CanvasObject& target) const {
  LabelBox box;
  if (target.props.text(SceneProp::qsKind) == "arrow") {
    const std::vector<Point> route = arrowRoutePoints(target);
    double length = 0;
    for (size_t i = 1; i < route.size(); ++i) length += std::hypot(route[i].x - route[i - 1].x, route[i].y - route[i - 1].y);
    box.center = routeMidpoint(route);
    // A route of 200 gives a width of 130; one of 60 is raised from 39 to 48, and one of 400 is
    // cut from 260 to 220. The angle stays 0, so the text is level whatever way the arrow runs.
    box.width = std::clamp(0.65 * length, 48.0, 220.0);
    box.height = 100;
    box.angle = 0;
    return box;
  }
  const Matrix m = target.sceneMatrix();
  const double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  const double W = target.width, H = target.height;
  Point centre = m.apply({0, 0});
  double w = W * sx * 0.78, h = H * sy * 0.72;
  const std::string_view kind = target.props.text(SceneProp::qsKind);
  const Json* diagram = target.props.get(SceneProp::qsDiagram);
  if (kind == "diamond") {
    // The shares multiply: an unscaled diamond of 200 by 100 has 156 by 72 after the general
    // margins and about 103 by 43 here.
    w *= 0.66, h *= 0.6;
  } else if (kind == "triangle") {
    w *= 0.55, h *= 0.5;
    // A triangle is wider towards its base, so the area moves down by 12 for a height of 100. The
    // shift is made in the element's own plane and therefore turns with it.
    centre = m.apply({0, 0.12 * H});
  } else if (kind == "cloud") {
    w *= 0.83, h *= 0.72;
  } else if (diagram && diagram->isObject()) {
    const double dw = number(diagram->find("w"), W), dh = number(diagram->find("h"), H);
    const Json* variantValue = diagram->find("variant");
    const std::string_view variant = variantValue && variantValue->isString() ? std::string_view(variantValue->asString()) : "block";
    const Json* options = diagram->find("options");
    const double head = number(options ? options->find("head") : nullptr, defaultDiagramOptions.head);
    const double c = variant == "ribbon" ? dh / 2 : dw * head;
    // c is kept free at the right and l at the left. A block has no left inset, so its label sits
    // off centre; for other variants the two are equal and the label stays in the middle.
    const double l = variant == "block" ? 0 : c;
    Point offset{W / 2, H / 2};
    if (target.type() == ObjectType::Path) offset = target.geometryCenter();
    // The sum counts from the left edge, and offset turns it into a distance from the element's
    // origin. A block 200 wide with a head share of 0.3 has c 60: its area is centred 70 from the
    // left and is 140 * 0.86 = 120.4 wide.
    centre = m.apply({(l + dw - c) / 2 - offset.x, dh / 2 - offset.y});
    w = (dw - c - l) * sx * 0.86;
    h = variant == "block" ? dh * sy * 0.34 : dh * sy * 0.7;
  }
  box.center = centre;
  // Keeps the area usable for tiny elements, and for a ribbon taller than it is wide, where w
  // comes out negative.
  box.width = std::max(24.0, w);
  box.height = std::max(16.0, h);
  box.angle = radiansToDegrees(std::atan2(m.b, m.a));
  return box;
}

// Expects the box in the plane the label itself lies in. Scale is reset because width and font
// size alone carry the fit.
void Content::fitLabel(CanvasObject& label, const LabelBox& box) {
  auto& t = static_cast<Textbox&>(label);
  t.width = box.width;
  t.scaleX = 1;
  t.scaleY = 1;
  t.angle = box.angle;
  t.lockMovement = true;
  t.hasControls = false;
  if (&label != editingText()) {
    const Json* record = label.props.get(SceneProp::qsLabel);
    // Starts from the recorded size, not from the one the last pass shrank to; otherwise a label
    // could never grow back when its element does.
    double size = number(record ? record->find("fontSize") : nullptr, t.fontSize);
    size = std::clamp(std::round(size), 1.0, 1000.0);
    const std::string key = textFontKey(label);
    const int level = textRoughness(label);
    t.fontSize = size;
    applyHandLettering(label, key, level);
    // Each step letters the text again, since only that gives the new height. At the least size
    // the loop ends even if the text is still too tall, and the label then overflows its area.
    while (t.height > box.height && t.fontSize > kMinLabelSize) {
      t.fontSize -= 1;
      applyHandLettering(label, key, level);
    }
  } else {
    // While it is being edited the label keeps its font size and is only wrapped to the new width.
    t.layout(&ctx_.platform());
  }
  // Comes last because the height is known only after the lettering or the layout.
  label.setCenterPoint(box.center);
}

void Content::layoutLabels(const std::string& paper) {
  DrawingEngine& engine = ctx_.engine();
  std::vector<CanvasObject*> gone;
  // Every step of a move lays the labels out: the scene is looked through
  // only when it has labels, or texts without a character.
  if (!ctx_.canvas().census(labelled_, bearsLabel).empty()) fitLabels(paper, gone);
  // A free text without a single character that is not being edited is
  // seen nowhere: it goes, as a label without its element does.
  for (size_t i : ctx_.canvas().census(emptyTexts_, isEmptyFreeText)) {
    CanvasObject* o = ctx_.canvas().objects()[i].get();
    if (o != editingText()) gone.push_back(o);
  }
  // Removal waits until both searches are done, as taking objects out earlier would shift the
  // indices the census returns.
  for (CanvasObject* o : gone) {
    if (Group* g = o->group()) {
      g->removeMember(o);
      engine.canvas.elementChanged(*g);
    } else {
      ctx_.canvas().remove(o);
    }
  }
  if (!gone.empty()) engine.canvas.sceneMayHaveChanged();
}

// Goes through the elements in three passes: gather the labels and the ids they name, find the
// elements with those ids, then fit each label or put it on the gone list for layoutLabels to
// remove.
void Content::fitLabels(const std::string& paper, std::vector<CanvasObject*>& gone) {
  DrawingEngine& engine = ctx_.engine();
  const std::vector<CanvasObject*> all = flattenGroups(ctx_.canvas().objects());
  // The elements are looked up by id only for the ids the labels name.
  std::vector<CanvasObject*> labels;
  // The keys are views into the elements' own records, so these must not be changed while the map
  // is in use.
  std::unordered_map<std::string_view, CanvasObject*> byId;
  for (CanvasObject* o : all) {
    const Json* record = o->props.get(SceneProp::qsLabel);
    if (!record || !isWrappingText(*o)) continue;
    labels.push_back(o);
    const Json* targetId = record->find("targetId");
    // Entered without an element: an id the next pass does not find stays null, which marks its
    // label as orphaned.
    if (targetId && targetId->isString()) byId.emplace(targetId->asString(), nullptr);
  }
  if (!byId.empty()) {
    for (CanvasObject* o : all) {
      const Json* id = o->props.get(SceneProp::qsId);
      if (!id || !id->isString()) continue;
      if (auto it = byId.find(id->asString()); it != byId.end()) it->second = o;
    }
  }
  for (CanvasObject* o : labels) {
    const Json* record = o->props.get(SceneProp::qsLabel);
    const Json* targetId = record->find("targetId");
    auto it = targetId && targetId->isString() ? byId.find(targetId->asString()) : byId.end();
    // A label goes when it names no id, when its element is no longer in the scene, or when it
    // names itself.
    if (it == byId.end() || !it->second || it->second == o) {
      gone.push_back(o);
      continue;
    }
    CanvasObject& target = *it->second;
    // Set again on every pass, so the patch behind an arrow's label follows a change of paper. A
    // label with a text box of its own is left alone.
    if (target.props.text(SceneProp::qsKind) == "arrow" && !o->props.has(SceneProp::qsTextBox)) o->backgroundColor = paper;
    LabelBox box = labelBox(target);
    if (const Group* g = o->group()) {
      const Matrix gm = g->sceneMatrix();
      const double angle = radiansToDegrees(std::atan2(gm.b, gm.a));
      const double sx = std::hypot(gm.a, gm.b);
      const double sy = sx > 0 ? gm.determinant() / sx : 0;
      // A label in a group is placed in the group's plane, so the group's transform is taken out
      // of the box. In a group scaled by 2 and turned by 30 degrees, a width of 100 becomes 50 and
      // the angle drops by 30. A scale of zero skips the division.
      box.center = gm.inverted().apply(box.center);
      if (sx > 0) box.width /= std::fabs(sx);
      if (sy != 0) box.height /= std::fabs(sy);
      box.angle -= angle;
    }
    fitLabel(*o, box);
    engine.canvas.elementChanged(*o);
  }
}

// Opens the label of the target, or of the first selected element when none is given, and makes
// one first if there is none.
void Content::editAttachedLabel(CanvasObject* target) {
  DrawingEngine& engine = ctx_.engine();
  if (engine.viewOnly) return;
  if (!target) {
    const auto selection = engine.getSelection();
    if (selection.empty()) return;
    target = selection.front().get();
  }
  if (!canLabel(*target)) return;
  // Keeps the target alive through the tool change, and with it the id that targetId only views.
  ObjectPtr keepTarget = target->shared_from_this();
  engine.setTool(ToolId::Select);
  const std::string_view targetId = target->props.text(SceneProp::qsId);
  CanvasObject* label = nullptr;
  for (CanvasObject* o : flattenGroups(engine.canvas.objects())) {
    const Json* record = o->props.get(SceneProp::qsLabel);
    const Json* id = record ? record->find("targetId") : nullptr;
    if (id && id->isString() && id->asString() == targetId) {
      label = o;
      break;
    }
  }
  const std::string paper = engine.bgHex();
  if (!label) {
    const DrawingStyle& style = ctx_.style();
    // A style size of 12 becomes 18 and one of 60 becomes 32. The result is also recorded in the
    // label as the size each later fit starts from.
    const double size = std::clamp(style.fontSize, 18.0, 32.0);
    const std::string_view fill = target->fill.kind == Paint::Kind::Text ? std::string_view(target->fill.text) : std::string_view();
    const auto luma = hexLuma(fill);
    const bool lightPaper = std::find(lightPapers.begin(), lightPapers.end(), engine.background) != lightPapers.end();
    // Either a bright fill or a light paper is enough for dark ink. A fill that is not of the form
    // "#rrggbb" has no luma, and the paper alone decides.
    const std::string colour = (luma && *luma > 145) || lightPaper ? "#252130" : style.stroke;
    const bool arrow = target->props.text(SceneProp::qsKind) == "arrow";
    auto t = std::make_shared<Textbox>();
    t->text = "Label";
    t->textAlign = "center";
    t->originX = OriginX::Center;
    t->originY = OriginY::Center;
    t->strokeWidth = 0;
    t->lineHeight = 1.15;
    t->splitByGrapheme = true;
    t->width = labelBox(*target).width;
    t->fontSize = size;
    t->fill = Paint::colour(colour);
    t->backgroundColor = arrow ? paper : "";
    engine.tag(*t, "text");
    t->props.set(SceneProp::qsLabel, Json::object({{"targetId", Json(targetId)}, {"fontSize", Json(size)}}));
    applyHandLettering(*t, style.font, style.sloppiness);
    engine.canvas.add(t);
    label = t.get();
    ctx_.commit();
  }
  // Runs before the editing starts, because fitLabel shrinks a label only while it is not being
  // edited.
  layoutLabels(paper);
  if (engine.canvas.indexOf(label) < 0 && !label->group()) return;
  editText(label, true);
  engine.canvas.requestRender();
  engine.emit();
}

void Content::detachLabel() {
  DrawingEngine& engine = ctx_.engine();
  if (engine.viewOnly) return;
  for (const auto& o : engine.getSelection()) {
    if (!o->props.has(SceneProp::qsLabel)) continue;
    // Without the record the layout passes no longer find the text, so it stays where it was last
    // laid. The two settings below undo the locks that fitLabel puts on a label.
    o->props.erase(SceneProp::qsLabel);
    o->lockMovement = false;
    o->hasControls = true;
  }
  ctx_.commit();
}

}  // namespace qs
