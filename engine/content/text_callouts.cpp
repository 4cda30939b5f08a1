// Callouts: a boxed text with a leader from the spot it points at. A
// callout is one group that is never edited member by member: every change
// builds it again from its tip, its text's centre and width, and its text
// and box, and the new group takes the old one's place.
#include <algorithm>
#include <cmath>

#include "canvas/group.h"
#include "canvas/line.h"
#include "canvas/rect.h"
#include "canvas/text.h"
#include "connectors/arrow_geometry.h"
#include "content/content.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

// A finite number the value holds, or the fallback.
double calloutNumber(const Json* v, double fallback) {
  return v && v->isNumber() && std::isfinite(v->asNumber()) ? v->asNumber() : fallback;
}

}  // namespace

// Builds the whole callout in whatever plane tip and centre are given in, and returns a group of
// leader, bounds and text, in that order. Coordinates that are not finite give null; a bad width
// or font size falls back to 200 or 16. The group gets no qsKind here and is not added to the
// scene, so both are left to the caller.
ObjectPtr Content::buildCallout(Point tip, Point centre, const std::string& text, const Json& boxRecord,
                                const std::string& fontKey, double fontSize, int level, double width) {
  if (!std::isfinite(tip.x) || !std::isfinite(tip.y) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) return nullptr;
  const auto look = readTextBox(&boxRecord);
  const std::string shape = look ? look->shape : "rectangle";
  auto t = std::make_shared<Textbox>();
  t->text = text;
  t->width = std::isfinite(width) && width > 0 ? width : 200;
  t->fontSize = std::isfinite(fontSize) && fontSize > 0 ? std::min(fontSize, 1000.0) : 16;
  const Json* colourValue = boxRecord.find("color");
  t->fill = Paint::colour(colourValue && colourValue->isString() ? colourValue->asString() : "#ffffff");
  t->textAlign = shape == "rectangle" ? "left" : "center";
  t->originX = OriginX::Center;
  t->originY = OriginY::Center;
  t->props.set(SceneProp::qsKind, Json("text"));
  t->makeInert();
  applyHandLettering(*t, fontKey, level);
  applyTextBox(*t, boxRecord);
  // Centred only after the lettering and the box are applied, as both can change the size of the
  // text.
  t->setCenterPoint(centre);

  const TextBoxOutline outline = t->boxOutline();
  // Read back from the text, not from boxRecord, so the leader is drawn with the same look as the
  // box the text ended up with.
  const TextBoxLook box = readTextBox(t->props.get(SceneProp::qsTextBox)).value_or(TextBoxLook{});
  // The leader leaves from the side that faces the tip, and from the right when the two are level
  // in x. With the centre at x 300, an outline 200 wide and the tip at x 50, s is -1, the
  // attachment lies at 200 and the elbow at 152.
  const double s = tip.x < centre.x ? -1 : 1;
  const Point attach{centre.x + s * outline.w / 2, centre.y};
  const Point elbow{attach.x + s * 48, attach.y};
  std::optional<std::vector<double>> dash;
  if (!box.dash.empty()) dash = box.dash;

  ArrowOptions a;
  a.x1 = tip.x, a.y1 = tip.y, a.x2 = elbow.x, a.y2 = elbow.y;
  a.stroke = box.color;
  a.strokeWidth = box.weight;
  a.dash = dash;
  // The arrow runs from the tip to the elbow, so its head belongs at the start; the elbow end
  // stays bare because the short line carries on from there.
  a.startCap = "closed";
  a.endCap = "none";
  std::vector<ObjectPtr> leaderMembers;
  // Without an arrow the leader still holds the short line, so the group is never empty.
  if (auto arrow = buildArrow(a)) leaderMembers.push_back(arrow);
  auto line = std::make_shared<Line>();
  line->setPoints(elbow, attach);
  // The line is placed by its middle: from 152 to 200 it sits at 176.
  line->left = (elbow.x + attach.x) / 2;
  line->top = (elbow.y + attach.y) / 2;
  line->stroke = Paint::colour(box.color);
  line->strokeWidth = box.weight;
  line->strokeDashArray = dash;
  line->strokeLineCap = LineCap::Round;
  line->makeInert();
  leaderMembers.push_back(line);
  auto leader = std::make_shared<Group>();
  leader->addMembers(std::move(leaderMembers));
  leader->fitToMembers();
  leader->props.set(SceneProp::qsKind, Json("arrow"));

  auto bounds = std::make_shared<Rect>();
  // A stroke reaches half its weight beyond the outline on either side, so an outline of 200 with
  // a weight of 4 needs 204. The rect itself paints nothing, but as a member it counts when the
  // group is fitted.
  bounds->width = outline.w + box.weight;
  bounds->height = outline.h + box.weight;
  bounds->left = centre.x;
  bounds->top = centre.y;
  bounds->fill = Paint::colour("transparent");
  bounds->strokeWidth = 0;
  bounds->props.set(SceneProp::qsKind, Json("calloutBounds"));
  bounds->makeInert();

  auto group = std::make_shared<Group>();
  group->addMembers({leader, bounds, t});
  group->fitToMembers();
  // Taken after fitToMembers, which settles the group's own matrix. Kept in the group's plane, the
  // tip stays right however the group is later moved, turned or scaled.
  const Point local = group->ownMatrix().inverted().apply(tip);
  group->props.set(SceneProp::qsCallout, Json::object({{"tip", Json::object({{"x", local.x}, {"y", local.y}})}}));
  return group;
}

// Makes a new callout from the old one with the given changes laid over it. A change that is
// missing or of the wrong type leaves the old value in force. Returns null when there is no text
// member or the build fails; the old callout is not touched, and swapping the new one in is the
// caller's work.
ObjectPtr Content::rebuildCallout(const CanvasObject& callout, const Json& changes) {
  CanvasObject* member = calloutTextOf(callout);
  if (!member) return nullptr;
  const auto& t = static_cast<const Text&>(*member);
  const Json* tipRecord = callout.props.get(SceneProp::qsCallout);
  const Json* tipValue = tipRecord ? tipRecord->find("tip") : nullptr;
  const Point tipLocal{calloutNumber(tipValue ? tipValue->find("x") : nullptr, 0), calloutNumber(tipValue ? tipValue->find("y") : nullptr, 0)};
  // The old callout's own plane: its members' placement before its
  // transform.
  const Point centreLocal = t.centerPoint();
  const Json* textChange = changes.find("text");
  const std::string text = textChange && textChange->isString() ? textChange->asString() : t.text;
  Json box = Json::object();
  if (const Json* own = t.props.get(SceneProp::qsTextBox); own && own->isObject()) box = *own;
  // The box settings are read from the top level of changes, next to text and font; other keys do
  // not reach the box.
  for (const char* k : {"frame", "mask", "maskColor", "shape", "weight", "color", "dash"}) {
    if (const Json* v = changes.find(k)) box.set(k, *v);
  }
  const Json* fontChange = changes.find("font");
  // A font key that fontStack does not know is ignored and the present font stays.
  const std::string key = fontChange && fontChange->isString() && fontStack(fontChange->asString()) ? fontChange->asString() : textFontKey(t);
  const double size = calloutNumber(changes.find("fontSize"), t.fontSize);
  const Json* roughChange = changes.find("roughness");
  int level = textRoughness(t);
  // Only exactly 0, 1 or 2 is taken: 1.5 or 3 leaves the present level.
  if (roughChange && roughChange->isNumber() && (roughChange->asNumber() == 0 || roughChange->asNumber() == 1 || roughChange->asNumber() == 2)) {
    level = static_cast<int>(roughChange->asNumber());
  }
  ObjectPtr rebuilt = buildCallout(tipLocal, centreLocal, text, box, key, size, level, t.width);
  if (!rebuilt) return nullptr;
  // Placed in the old plane; the old transform carries it to the old place.
  const Matrix m = multiply(callout.ownMatrix(), rebuilt->ownMatrix());
  const double angle = radiansToDegrees(std::atan2(m.b, m.a));
  // The matrix is taken apart into separate properties. With a 2, b 0, c 0 and d -3 the angle is
  // 0, sx is 2, the determinant is -6 and sy is -3, which becomes a scaleY of 3 with flipY set.
  const double sx = std::hypot(m.a, m.b);
  const double det = m.determinant();
  double sy = sx > 0 ? det / sx : 0;
  // A mirrored callout keeps its mirroring as a flip of y.
  rebuilt->angle = angle;
  rebuilt->scaleX = sx;
  rebuilt->flipY = sy < 0;
  rebuilt->scaleY = std::fabs(sy);
  const double shear = sx > 0 && sy != 0 ? (m.a * m.c + m.b * m.d) / (sx * sx) : 0;
  rebuilt->skewX = radiansToDegrees(std::atan(shear * sx / std::fabs(sy)));
  // With sy at zero the division above gives no number, which ends here as no skew; rounding
  // residue is dropped as well, so it cannot build up over repeated rebuilds.
  if (!std::isfinite(rebuilt->skewX) || std::fabs(rebuilt->skewX) < 1e-9) rebuilt->skewX = 0;
  rebuilt->setCenterPoint({m.e, m.f});
  rebuilt->opacity = callout.opacity;
  return rebuilt;
}

ObjectPtr Content::makeCallout(Point tip, Point second) {
  const DrawingStyle& style = ctx_.style();
  const double r = style.calloutShape == "rectangle" ? 110 : 132;
  // The second point marks the near side of the box, not its middle. With the tip at x 100 and the
  // second point at x 300, a rectangle is centred at 410, and its text of width 200 spans 310 to
  // 510.
  const Point centre{second.x >= tip.x ? second.x + r : second.x - r, second.y};
  Json box = Json::object({{"shape", Json(style.calloutShape)},
                           {"frame", Json(style.textFrame)},
                           {"mask", Json(style.textMask)},
                           {"maskColor", Json(style.textMaskColor)},
                           {"color", Json(style.stroke)},
                           {"weight", Json(style.strokeWidth)}});
  if (auto dash = ctx_.engine().dash()) {
    Json::Array list;
    for (double d : *dash) list.emplace_back(d);
    box.set("dash", Json(std::move(list)));
  }
  return buildCallout(tip, centre, "", box, style.font, style.fontSize, style.sloppiness, 200);
}

// Editing works on a stand-alone text laid exactly over the callout's own text, which is hidden
// meanwhile. endTextEditing later passes that editor to finishCalloutEditor, which rebuilds the
// callout from it.
void Content::editCallout(CanvasObject* callout) {
  DrawingEngine& engine = ctx_.engine();
  if (engine.viewOnly || !callout) return;
  CanvasObject* member = calloutTextOf(*callout);
  if (!member) return;
  // Holds the callout, and with it the member, while the tool change and the end of an earlier
  // edit may take it out of the scene.
  ObjectPtr keep = callout->shared_from_this();
  engine.setTool(ToolId::Select);
  if (editingText()) endTextEditing();
  // The callout may have been swapped out while the tool changed.
  if (engine.canvas.indexOf(callout) < 0) return;
  const auto& t = static_cast<const Text&>(*member);
  const Matrix m = member->sceneMatrix();
  const Point centre{m.e, m.f};
  auto editor = std::make_shared<Textbox>();
  editor->text = t.text;
  editor->width = t.width;
  editor->fontSize = t.fontSize;
  editor->fill = t.fill;
  editor->textAlign = t.textAlign;
  editor->lineHeight = t.lineHeight;
  editor->originX = OriginX::Center;
  editor->originY = OriginY::Center;
  editor->lockMovement = true;
  editor->hasControls = false;
  editor->excludeFromExport = true;
  editor->props.set(SceneProp::qsKind, Json("callout"));
  if (const Json* box = t.props.get(SceneProp::qsTextBox)) editor->props.set(SceneProp::qsTextBox, *box);
  applyHandLettering(*editor, textFontKey(t), textRoughness(t));
  applyTextBox(*editor, Json::object());
  // The member's whole placement in the scene.
  const double sx = std::hypot(m.a, m.b);
  const double sy = sx > 0 ? m.determinant() / sx : 0;
  editor->angle = radiansToDegrees(std::atan2(m.b, m.a));
  editor->scaleX = sx;
  editor->scaleY = std::fabs(sy);
  editor->flipY = sy < 0;
  const double shear = sx > 0 && sy != 0 ? (m.a * m.c + m.b * m.d) / (sx * sx) : 0;
  editor->skewX = sy != 0 ? radiansToDegrees(std::atan(shear * sx / std::fabs(sy))) : 0;
  if (!std::isfinite(editor->skewX) || std::fabs(editor->skewX) < 1e-9) editor->skewX = 0;
  editor->setCenterPoint(centre);
  // The owner is kept as an id and looked up again at the end, as it may have been removed or
  // replaced by then. The centre lets reletter hold the editor in place while the text grows.
  editor->inertKeys.emplace_back("qsCalloutOwner", Json(callout->props.text(SceneProp::qsId)));
  editor->inertKeys.emplace_back("qsCalloutCenter", Json::object({{"x", centre.x}, {"y", centre.y}}));
  member->visible = false;
  engine.canvas.add(editor);
  editText(editor.get(), true);
  engine.canvas.requestRender();
  engine.emit();
}

// Runs after endTextEditing has cleared the editing state. The editor is removed in every case; if
// its callout is gone, nothing else changes and nothing is committed.
void Content::finishCalloutEditor(const ObjectPtr& editor) {
  DrawingEngine& engine = ctx_.engine();
  const Json* owner = editor->inertKey("qsCalloutOwner");
  engine.canvas.remove(editor.get());
  CanvasObject* callout = owner && owner->isString() ? engine.findById(owner->asString()) : nullptr;
  if (!callout || !calloutTextOf(*callout)) {
    engine.canvas.requestRender();
    return;
  }
  // Shown again before the rebuild, so that the old callout is whole if rebuildCallout returns
  // null and it stays in the scene.
  calloutTextOf(*callout)->visible = true;
  const auto& e = static_cast<const Text&>(*editor);
  // Font, size and roughness are taken from the editor as well as the text, so style changes made
  // during the edit are kept.
  Json changes = Json::object({{"text", Json(e.text)}, {"font", Json(textFontKey(e))}, {"fontSize", Json(e.fontSize)},
                               {"roughness", Json(textRoughness(e))}});
  if (const Json* box = e.props.get(SceneProp::qsTextBox); box && box->isObject()) {
    for (const auto& [k, v] : box->asObject()) changes.set(k, v);
  }
  if (ObjectPtr rebuilt = rebuildCallout(*callout, changes)) {
    // buildCallout leaves the kind unset, so it is given here before the group enters the scene.
    rebuilt->props.set(SceneProp::qsKind, Json("callout"));
    engine.replaceObject(callout, rebuilt);
    engine.canvas.setActiveObject(rebuilt);
  }
  engine.canvas.requestRender();
  ctx_.commit();
}

}  // namespace qs
