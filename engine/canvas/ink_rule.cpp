/*
 * Decides how stored colours are drawn on a given paper, and which light or dark surface lies
 * under each text. A rule built from the paper's colour classifies colour strings into bit flags;
 * ink() and surface() swap a colour only when its flags clash with what it stands on. TextSurfaces
 * files the boxes of surface-making elements into a grid once, then answers lookups by a text's
 * centre. What it finds is handed to the display list around the element's own drawing.
 */
#include "canvas/ink_rule.h"

#include <algorithm>
#include <cmath>

#include "canvas/display_list.h"
#include "canvas/group.h"
#include "common/colour.h"
#include "common/constants.h"

namespace qs {

namespace {

constexpr std::string_view kDarkInk = "#24242b";
constexpr std::string_view kPaleInk = "#f0f0f4";

// Dark ink reads better than pale ink on a colour at least this luminous:
// there the contrast with black and with white are equal.
constexpr double kLightLuminance = 0.1791;

// Bits of a colour's kind.
constexpr uint8_t kPale = 1, kDark = 2, kNeutralBits = 3;
// Separate bits from the neutral ones, since one colour can be both: "#ffffff" is pale ink and a
// light paper's colour, giving 1 | 4 = 5.
constexpr uint8_t kLightPaper = 4, kDarkPaper = 8;

// The paper-table kind of an opaque colour: a light paper's colour, a dark
// paper's, or neither.
uint8_t paperKind(const Rgba& c) {
  // A see-through colour never counts as a paper's, even when its red, green and blue match one.
  if (c.a < 1) return 0;
  const std::string hex = hexOf(c);
  for (const PaperColour& p : paperColours) {
    if (p.colour == hex) return isLightPaper(p.id) ? kLightPaper : kDarkPaper;
  }
  return 0;
}

bool lightColour(const Rgba& c) { return relativeLuminance(c) >= kLightLuminance; }

}  // namespace

InkRule InkRule::onPaper(std::string_view paperColour) {
  InkRule rule;
  const auto c = paperColour.empty() ? std::nullopt : parseColour(paperColour);
  if (!c || c->a <= 0) return rule;
  rule.on_ = true;
  rule.paper_ = std::string(paperColour);
  const uint8_t kind = paperKind(*c);
  // The paper table wins over luminance; the threshold decides only for colours outside it.
  rule.paperLight_ = kind ? kind == kLightPaper : lightColour(*c);
  return rule;
}

// An unreadable colour gets kind 0, so callers draw it as stored. That result is remembered too.
uint8_t InkRule::kindOf(std::string_view colour) const {
  for (const auto& [text, kind] : kinds_) {
    if (text == colour) return kind;
  }
  uint8_t kind = 0;
  if (const auto c = parseColour(colour)) {
    if (isPaleNeutral(*c)) kind = kPale;
    if (isDarkNeutral(*c)) kind = kDark;
    kind |= paperKind(*c);
  }
  // A few colours make most of a drawing; a crafted one of many colours
  // is read each time past the first ones.
  if (kinds_.size() < 32) kinds_.emplace_back(std::string(colour), kind);
  return kind;
}

// The result views either a constant or the caller's own text, so it must not outlive `colour`.
std::string_view InkRule::ink(std::string_view colour, bool lightSurface) const {
  if (!on_ || colour.empty() || colour == "transparent") return colour;
  // Without the mask, "#ffffff" would compare as 5 rather than kPale and stay white on a light
  // surface.
  const uint8_t kind = kindOf(colour) & kNeutralBits;
  if (lightSurface && kind == kPale) return kDarkInk;
  if (!lightSurface && kind == kDark) return kPaleInk;
  return colour;
}

// May return a view into paper_, valid only while this rule lives unchanged.
std::string_view InkRule::surface(std::string_view colour) const {
  if (!on_ || colour.empty() || colour == "transparent") return colour;
  const uint8_t kind = kindOf(colour);
  if ((kind & kLightPaper) && !paperLight_) return paper_;
  if ((kind & kDarkPaper) && paperLight_) return paper_;
  return colour;
}

std::optional<bool> InkRule::lightSurface(std::string_view colour, double opacity) {
  const auto c = parseColour(colour);
  // Both alphas count: 0.8 * 0.6 = 0.48 makes no surface. The negated comparison also turns away a
  // NaN opacity.
  if (!c || !(c->a * opacity >= 0.5)) return std::nullopt;
  return lightColour(*c);
}

bool fillIsInk(const CanvasObject& o) {
  if (o.props.text(SceneProp::qsKind) == "pencil") return true;
  const Group* g = o.group();
  return g && g->props.has(SceneProp::qsArrow);
}

bool isNoteSheet(const CanvasObject& o) {
  const Group* g = o.group();
  return g && !g->objects().empty() && g->objects().front().get() == &o && g->props.text(SceneProp::qsKind) == "note";
}

std::optional<bool> surfaceOfElement(const CanvasObject& o, const InkRule& rule) {
  if (!o.visible || o.props.has(SceneProp::isGuide)) return std::nullopt;
  const CanvasObject* sheet = &o;
  std::string_view colour;
  double opacity = o.opacity;
  switch (o.type()) {
    case ObjectType::Rect:
    case ObjectType::Ellipse:
    case ObjectType::Circle:
    case ObjectType::Triangle:
    case ObjectType::Polygon:
    case ObjectType::Path:
      // A pencil stroke's fill is a thin line of ink, so its box says nothing about what lies
      // behind a text.
      if (fillIsInk(o)) return std::nullopt;
      break;
    case ObjectType::Group: {
      if (o.props.text(SceneProp::qsKind) != "note") return std::nullopt;
      const auto& members = static_cast<const Group&>(o).objects();
      if (members.empty()) return std::nullopt;
      sheet = members.front().get();
      // The sheet is drawn inside its group, so both opacities dim it.
      opacity *= sheet->opacity;
      break;
    }
    default:
      return std::nullopt;
  }
  if (sheet->fill.kind != Paint::Kind::Text) return std::nullopt;
  colour = sheet->fill.text;
  // The sheet is judged as drawn, not as stored: a black sheet shown on white paper is drawn white
  // and counts as light.
  if (sheet != &o) colour = rule.surface(colour);
  return InkRule::lightSurface(colour, opacity);
}

bool standsOnSurface(const CanvasObject& o) {
  return o.type() == ObjectType::IText || o.type() == ObjectType::Textbox;
}

// Keeps a reference to `objects`, so the list must outlive this and keep its order; stored indices
// are stacking positions. Without a rule or any text, no entries are made and under() finds
// nothing.
TextSurfaces::TextSurfaces(const std::vector<ObjectPtr>& objects, const InkRule& rule) : objects_(objects) {
  if (!rule.on()) return;
  bool anyText = false;
  for (const ObjectPtr& o : objects) anyText = anyText || standsOnSurface(*o);
  if (!anyText) return;
  for (size_t i = 0; i < objects.size(); ++i) {
    const auto light = surfaceOfElement(*objects[i], rule);
    if (!light) continue;
    const Box box = objects[i]->boundingBox();
    // Converting a non-finite number to a cell index would be undefined, so such boxes make no
    // surface.
    if (!std::isfinite(box.left) || !std::isfinite(box.top) || !std::isfinite(box.width) || !std::isfinite(box.height)) {
      continue;
    }
    const size_t e = entries_.size();
    entries_.push_back({i, box, *light});
    // Boxes over many cells, or too far out for the grid, are tried for
    // every text.
    const double cols = std::floor(box.right() / cell_) - std::floor(box.left / cell_) + 1;
    const double rows = std::floor(box.bottom() / cell_) - std::floor(box.top / cell_) + 1;
    const double reach = std::max({std::fabs(box.left), std::fabs(box.top), std::fabs(box.right()), std::fabs(box.bottom())});
    // A box from 100 to 300 both ways spans 2 x 2 cells of 256 and is filed in the grid; one of
    // 1e6 a side spans 3907 x 3907 and goes to large_. The negated tests send NaN there as well.
    if (!(cols * rows <= 64) || !(reach < 1e12)) {
      large_.push_back(e);
      continue;
    }
    cellsOf(box, [&](int64_t key) { cells_[key].push_back(e); });
  }
}

void TextSurfaces::cellsOf(const Box& box, const std::function<void(int64_t)>& each) const {
  const auto x0 = static_cast<int64_t>(std::floor(box.left / cell_));
  const auto x1 = static_cast<int64_t>(std::floor(box.right() / cell_));
  const auto y0 = static_cast<int64_t>(std::floor(box.top / cell_));
  const auto y1 = static_cast<int64_t>(std::floor(box.bottom() / cell_));
  for (int64_t y = y0; y <= y1; ++y) {
    // Row in the high half, column in the low half. Far-off cells may share a key, which is
    // harmless because under() tests the box itself again.
    for (int64_t x = x0; x <= x1; ++x) each((y << 32) ^ (x & 0xffffffff));
  }
}

// Picks the highest-indexed entry below the text whose box holds its centre, edges included. Grid
// and large_ entries compete alike, so the order they are tried in doesn't matter.
std::optional<bool> TextSurfaces::under(size_t index) const {
  if (entries_.empty() || index >= objects_.size()) return std::nullopt;
  const CanvasObject& text = *objects_[index];
  if (!standsOnSurface(text)) return std::nullopt;
  const Point c = text.centerPoint();
  if (!std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
  // Grid boxes all end short of 1e12, so a centre beyond that can only lie in a large_ one.
  const bool inGrid = std::fabs(c.x) < 1e12 && std::fabs(c.y) < 1e12;
  const Entry* best = nullptr;
  auto consider = [&](size_t e) {
    const Entry& entry = entries_[e];
    if (entry.index >= index || (best && best->index > entry.index)) return;
    if (c.x < entry.box.left || c.x > entry.box.right() || c.y < entry.box.top || c.y > entry.box.bottom()) return;
    best = &entry;
  };
  if (inGrid) {
    // A box of no size covers exactly one cell, the one holding the centre.
    cellsOf({c.x, c.y, 0, 0}, [&](int64_t key) {
      if (auto it = cells_.find(key); it != cells_.end()) {
        for (size_t e : it->second) consider(e);
      }
    });
  }
  for (size_t e : large_) consider(e);
  if (!best) return std::nullopt;
  return best->light;
}

void renderOnSurface(const CanvasObject& o, DisplayList& out, std::optional<bool> surface) {
  if (!surface) {
    o.render(out);
    return;
  }
  // The push and pop must stay paired, or the surface would carry over to elements drawn later.
  out.pushSurface(*surface);
  o.render(out);
  out.popSurface();
}

}  // namespace qs
