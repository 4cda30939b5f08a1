// Starters: eight ready-made pieces of content, built for a light or dark
// paper and dropped into the middle of the view. Once inserted, every
// element is ordinary content.
#include <algorithm>
#include <cmath>

#include "canvas/line.h"
#include "canvas/path.h"
#include "canvas/rect.h"
#include "canvas/text.h"
#include "common/geometry_helpers.h"
#include "connectors/arrow_geometry.h"
#include "content/media.h"
#include "core/drawing_engine.h"
#include "ink/diagram_outlines.h"

namespace qs {

// The first string of each entry is the id that buildStarter compares, so a new entry also needs a
// branch there; without one it would build no elements.
const std::array<StarterTemplate, 8> starterTemplates{{
    {"flow", "A simple flow", "Diagram", "Connect the dots. Find the next step.", "#b6a0fa"},
    {"brainstorm", "Room for ideas", "Brainstorm", "One big thought. A few new directions.", "#ebc774"},
    {"kanban", "Make it happen", "Planning", "From to-do to a very satisfying done.", "#8ecbb4"},
    {"weekly", "The week ahead", "Planning", "A little structure for a busy week.", "#a4bff2"},
    {"wireframe", "The next big thing", "Design", "A starting point for your next screen.", "#e5a6bf"},
    {"note", "A little sticky", "Brainstorm", "Catch a thought before it gets away.", "#eed48c"},
    {"gantt", "A rough timeline", "Planning", "Tasks, weeks, milestones. A plan you can move.", "#8ecbb4"},
    {"decision", "Which way next?", "Diagram", "Decisions, branches, and a little room to rethink.", "#b6a0fa"},
}};

namespace {

// Accents that stay the same on light and dark paper, unlike the colours in Palette.
constexpr const char* kViolet = "#b6a0fa";
constexpr const char* kGreen = "#8ecbb4";
constexpr const char* kAmber = "#ebc774";
constexpr const char* kSky = "#a4bff2";

// The colours that depend on the paper: text, panel and column tones, and three soft fills.
struct Palette {
  std::string title, muted, panel, column, lilac, mint, peach;
};

// Light paper gets dark text on pale fills and dark paper the reverse. The values are positional,
// so their order must follow the fields of Palette.
Palette paletteFor(bool light) {
  if (light) return {"#30323d", "#727581", "#f7f7fa", "#d7d8e0", "#ede7ff", "#e3f3ed", "#fff0dc"};
  return {"#e5e4ef", "#93939f", "#1b1c24", "#33343e", "#302644", "#1e3832", "#403322"};
}

// Builds the elements of one starter, back first.
class StarterBuilder {
 public:
  // Holds a reference to the engine, so a builder must not outlive it.
  StarterBuilder(DrawingEngine& engine, bool light) : engine_(engine), c(paletteFor(light)), light_(light) {}

  // Moves the list out, so call it once, after the last element is built.
  std::vector<ObjectPtr> take() { return std::move(out_); }

  // x and y are the top-left corner, and an empty colour means the palette's title colour.
  ObjectPtr text(const std::string& words, double x, double y, double size = 22, std::string colour = {}) {
    auto t = std::make_shared<IText>();
    t->originX = OriginX::Left;
    t->originY = OriginY::Top;
    t->left = x;
    t->top = y;
    t->text = words;
    t->fontSize = size;
    t->fontFamily = "Segoe UI, sans-serif";
    t->lineHeight = 1.3;
    t->fill = Paint::colour(colour.empty() ? c.title : colour);
    // Layout measures the words, so it has to follow the text, font and line height settings.
    t->layout(&engine_.platform());
    return add(t, "text");
  }

  // An empty fill or outline falls back to the palette. "transparent" is not empty, so it is
  // passed on and leaves the box without a visible fill.
  ObjectPtr box(double x, double y, double w, double h, std::string fill = {}, std::string outline = {}) {
    auto r = std::make_shared<Rect>();
    r->originX = OriginX::Left;
    r->originY = OriginY::Top;
    r->left = x;
    r->top = y;
    r->width = w;
    r->height = h;
    r->rx = 12;
    r->ry = 12;
    r->strokeWidth = 1.5;
    r->fill = Paint::colour(fill.empty() ? c.panel : fill);
    r->stroke = Paint::colour(outline.empty() ? c.muted : outline);
    return add(r, "rect");
  }

  ObjectPtr note(const std::string& words, double x, double y, const std::string& colour, double w = 208,
                 double h = 172) {
    return add(buildNote(&engine_.platform(), words, x, y, colour, w, h), "note");
  }

  // The size, level and seed stored in qsCloud are the ones the path was made from. Change both
  // places together, or the record no longer describes the outline.
  ObjectPtr cloud(double x, double y, double w, double h, const std::string& fill) {
    auto p = std::make_shared<Path>();
    p->setPathText(cloudPath(w, h, 1, 17));
    outlined(*p, fill);
    p->props.set(SceneProp::qsCloud, Json::object({{"w", w}, {"h", h}, {"level", 1}, {"seed", 17}}));
    engine_.placeAtBox(*p, x, y);
    return add(p, "cloud");
  }

  // The corners are the midpoints of the box sides: 240 x 180 gives (120, 0), (240, 90), (120,
  // 180) and (0, 90).
  ObjectPtr diamond(double x, double y, double w, double h, const std::string& fill) {
    const std::vector<Point> points{{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}};
    auto p = std::make_shared<Path>();
    p->setPathText(roundedPolygonPath(points, 3));
    outlined(*p, fill);
    Json::Array poly;
    for (const Point& pt : points) poly.push_back(Json::object({{"x", pt.x}, {"y", pt.y}}));
    // The record keeps the sharp corners and a separate rounding mark, because the path text holds
    // only the rounded outline.
    p->props.set(SceneProp::qsPoly, Json(std::move(poly)));
    p->props.set(SceneProp::qsRoundedPoly, Json(true));
    engine_.placeAtBox(*p, x, y);
    return add(p, "diamond");
  }

  // Ties the text to its target by id, so the target must not be null and must already have been
  // through add, which assigns the id.
  ObjectPtr label(const std::string& words, const ObjectPtr& target, double size = 21, std::string colour = {}) {
    auto t = std::make_shared<Textbox>();
    t->width = 180;
    t->text = words;
    t->fontSize = size;
    t->fontFamily = "Quilora Field";
    t->textAlign = "center";
    t->lineHeight = 1.15;
    t->splitByGrapheme = true;
    t->strokeWidth = 0;
    t->fill = Paint::colour(colour.empty() ? c.title : colour);
    t->props.set(SceneProp::qsLabel,
                 Json::object({{"targetId", std::string(target->props.text(SceneProp::qsId))}, {"fontSize", size}}));
    t->props.set(SceneProp::qsTextFont, Json("field"));
    t->props.set(SceneProp::qsTextRoughness, Json(0));
    t->layout(&engine_.platform());
    // Unplaced: centred on the starter's origin until the labels are laid.
    t->setCenterPoint({0, 0});
    return add(t, "text");
  }

  // The end points are needed even when the arrow is bound. A binding adds the element's id and an
  // anchor name; with no source or target, the matching anchor argument is ignored.
  ObjectPtr arrow(double x1, double y1, double x2, double y2, const ObjectPtr& source = nullptr,
                  const ObjectPtr& target = nullptr, const std::string& route = "straight",
                  const std::string& sourceAnchor = "right", const std::string& targetAnchor = "left") {
    ArrowOptions o;
    o.x1 = x1;
    o.y1 = y1;
    o.x2 = x2;
    o.y2 = y2;
    o.stroke = c.muted;
    o.strokeWidth = 2;
    o.startCap = "none";
    o.endCap = "closed";
    o.route = route;
    auto a = buildArrow(o);
    // When no arrow can be built, nothing joins the list, and the caller gets null, which label
    // cannot take as a target.
    if (!a) return nullptr;
    if (source) {
      a->props.set(SceneProp::qsStartBind,
                   Json::object({{"id", std::string(source->props.text(SceneProp::qsId))}, {"point", sourceAnchor}}));
    }
    if (target) {
      a->props.set(SceneProp::qsEndBind,
                   Json::object({{"id", std::string(target->props.text(SceneProp::qsId))}, {"point", targetAnchor}}));
    }
    return add(a, "arrow");
  }

  // A dashed vertical line from y1 to y2, faint enough to stay behind the content.
  ObjectPtr gridLine(double x, double y1, double y2) {
    auto l = std::make_shared<Line>();
    l->setPoints({x, y1}, {x, y2});
    l->originX = OriginX::Left;
    l->originY = OriginY::Top;
    l->left = x;
    l->top = y1;
    l->stroke = Paint::colour(c.muted);
    l->strokeWidth = 1;
    l->opacity = 0.3;
    l->strokeDashArray = std::vector<double>{4, 6};
    // The line is 1 thick, so starting its box half a unit to the left puts the middle of the
    // stroke on x.
    engine_.placeAtBox(*l, x - 0.5, y1 - 0.5);
    return add(l, "line");
  }

  // Public because the build functions below read the palette and the paper directly.
  DrawingEngine& engine_;
  const Palette c;
  const bool light_;

 private:
  // The look shared by clouds and diamonds: the fill varies, but the outline is violet on either
  // paper.
  void outlined(Path& p, const std::string& fill) {
    p.fill = Paint::colour(fill);
    p.stroke = Paint::colour(kViolet);
    p.strokeWidth = 2;
    p.strokeLineJoin = LineJoin::Round;
    p.strokeLineCap = LineCap::Round;
  }
  // Tags before returning, so the caller can refer to the element by id at once. The order of
  // calls becomes the stacking order, later elements on top.
  ObjectPtr add(ObjectPtr o, const std::string& kind) {
    engine_.tagStarterObject(*o, kind);
    out_.push_back(o);
    return o;
  }
  std::vector<ObjectPtr> out_;
};

// The boxes are 215 wide and 285 apart, which leaves gaps of 70. The arrows span those gaps at y =
// 200, the middle of 145 to 255.
void buildFlow(StarterBuilder& b) {
  const auto& c = b.c;
  b.text("Every good idea starts somewhere.", 0, 0, 30);
  b.text("A SIMPLE FLOW  /  MAKE IT YOURS", 0, 53, 12, c.muted);
  auto one = b.box(0, 145, 215, 110, c.lilac, kViolet);
  b.label("01\nThe idea", one);
  auto two = b.box(285, 145, 215, 110, c.mint, kGreen);
  b.label("02\nThe experiment", two);
  auto three = b.box(570, 145, 215, 110, c.peach, kAmber);
  b.label("03\nThe next step", three);
  b.arrow(215, 200, 285, 200, one, two);
  b.arrow(500, 200, 570, 200, two, three);
  b.text("What if\u2026", 0, 288, 16, c.muted);
  b.text("Try something small.", 285, 288, 16, c.muted);
  b.text("Learn. Tweak. Repeat.", 570, 288, 16, c.muted);
}

// These arrows carry no bindings, so their ends are set by coordinates alone. The one pointing
// down starts at x = 395, the cloud's middle (270 + 250 / 2), and stops at 395, just above the
// note at 400.
void buildBrainstorm(StarterBuilder& b) {
  const auto& c = b.c;
  b.text("Give your ideas a little room.", 0, 0, 30);
  b.text("NO WRONG ANSWERS HERE", 0, 52, 12, c.muted);
  auto idea = b.cloud(270, 200, 250, 150, c.lilac);
  b.label("The big idea", idea, 26);
  b.arrow(280, 275, 210, 200);
  b.arrow(510, 275, 590, 200);
  b.arrow(395, 330, 395, 395);
  b.note("What problem\nare we solving?", 0, 120, "#eed48c");
  b.note("What could\nwe try?", 590, 120, "#b5d6c3");
  b.note("What would\nsuccess look like?", 292, 400, "#c8b8ed");
}

// Columns are 255 wide and 280 apart. A default note is 208 wide, so an offset of 23 roughly
// centres it: (255 - 208) / 2 = 23.5.
void buildKanban(StarterBuilder& b) {
  const auto& c = b.c;
  b.text("Small steps. Real progress.", 0, 0, 30);
  b.text("YOUR NEXT PROJECT", 0, 52, 12, c.muted);
  const char* heads[] = {"To do", "In progress", "Done"};
  const char* colours[] = {kViolet, kAmber, kGreen};
  for (int k = 0; k < 3; ++k) {
    b.box(280.0 * k, 110, 255, 430, c.panel, c.column);
    b.text(heads[k], 280.0 * k + 22, 132, 20, colours[k]);
  }
  // The notes come after the columns, as otherwise the column panels would cover them.
  b.note("Start with the\nimportant thing.", 23, 190, "#c8b8ed");
  b.note("Make a little\nprogress today.", 303, 190, "#eed48c");
  b.note("Celebrate the\nsmall wins.", 583, 190, "#b5d6c3");
}

void buildWeekly(StarterBuilder& b) {
  const auto& c = b.c;
  b.text("Make space for a good week.", 0, 0, 30);
  b.text("A PLAN, WITH ROOM TO CHANGE", 0, 52, 12, c.muted);
  const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday"};
  const char* colours[] = {"#c8b8ed", "#eed48c", "#b5d6c3", "#b7ccef", "#eabacd"};
  for (int k = 0; k < 5; ++k) {
    const double x = 205.0 * k;
    // Each day is 185 wide in steps of 205. Its note is 157 wide and set in by 14, which leaves 14
    // on the other side as well.
    b.box(x, 115, 185, 350, c.panel, c.column);
    b.text(days[k], x + 18, 137, 18);
    b.note(k == 0 ? "One thing\nat a time." : "Make room\nfor\u2026", x + 14, 195, colours[k], 157, 160);
  }
}

void buildWireframe(StarterBuilder& b) {
  const auto& c = b.c;
  b.text("Something worth building.", 0, 0, 30);
  b.text("LOW FIDELITY. HIGH POSSIBILITY.", 0, 52, 12, c.muted);
  b.box(0, 110, 800, 490, c.panel, c.muted);
  b.box(22, 130, 756, 44, "transparent", c.muted);
  b.text("Your brand", 40, 140, 16);
  b.text("About     Work     Contact", 510, 142, 13, c.muted);
  b.text("A big, bold promise.", 55, 230, 38);
  b.text("A little more about the thing you are making,\nand why it matters to someone.", 55, 295, 17, c.muted);
  b.box(55, 380, 165, 44, c.lilac, kViolet);
  b.text("Get started \u2192", 78, 390, 17);
  b.box(540, 220, 205, 215, "transparent", c.muted);
  // Two crossing arrows mark the empty frame as a place for a picture. They are bound to nothing.
  b.arrow(555, 235, 730, 420);
  b.arrow(730, 235, 555, 420);
  // Cards of 210 at steps of 240 leave gaps of 30, and the last ends at 535 + 210 = 745, level
  // with the right edge of the picture frame (540 + 205).
  for (double x : {55.0, 295.0, 535.0}) {
    b.box(x, 485, 210, 70, "transparent", c.muted);
    b.text("A good reason", x + 18, 510, 17);
  }
}

// Time maps to x as 220 + 135 * weeks, and each task row is 78 high. The bars, grid lines and
// arrows all repeat these numbers, so change them together.
void buildGantt(StarterBuilder& b) {
  const auto& c = b.c;
  b.text("A little plan. A lot of possibility.", 0, 0, 30);
  b.text("ROUGH TIMELINE  /  CHANGE THE PLAN AS YOU LEARN", 0, 52, 12, c.muted);
  b.text("THE WORK", 0, 124, 12, c.muted);
  for (int k = 0; k < 6; ++k) {
    // 242 sets the heading 22 to the right of the grid line where its week begins.
    b.text("Week " + std::to_string(k + 1), 242 + 135.0 * k, 120, 17);
    b.gridLine(220 + 135.0 * k, 160, 547);
  }
  struct Task {
    const char* name;
    double start, length;
    const char* colour;
  };
  const Task tasks[] = {{"Explore the idea", 0, 1.3, kViolet},
                        {"Sketch & decide", 1.1, 1.5, kAmber},
                        {"Make a first version", 2.4, 2, kGreen},
                        {"Try it. Tweak it.", 4.2, 1.3, kSky}};
  std::vector<ObjectPtr> bars;
  for (int r = 0; r < 4; ++r) {
    const Task& t = tasks[r];
    b.text(t.name, 0, 192 + 78.0 * r, 19);
    // Two hex digits after #rrggbb set the opacity: 55 is about a third and 30 about a fifth, so
    // the grid shows through the bar.
    const std::string fill = std::string(t.colour) + (b.light_ ? "55" : "30");
    // The first task, start 0 and length 1.3, gives a bar at x = 220 that is 175.5 wide.
    bars.push_back(b.box(220 + 135 * t.start, 180 + 78.0 * r, 135 * t.length, 46, fill, t.colour));
  }
  // Links each bar's end to the next one's start, so there is one arrow fewer than there are bars.
  // Because tasks overlap, an arrow can run backwards: the first goes from x = 395.5 to 368.5.
  for (int r = 0; r < 3; ++r) {
    const Task& from = tasks[r];
    const Task& to = tasks[r + 1];
    // 23 is half the bar height of 46, so both ends sit at mid-height.
    const double x1 = 220 + 135 * (from.start + from.length), y1 = 180 + 78.0 * r + 23;
    const double x2 = 220 + 135 * to.start, y2 = 180 + 78.0 * (r + 1) + 23;
    b.arrow(x1, y1, x2, y2, bars[static_cast<size_t>(r)], bars[static_cast<size_t>(r) + 1]);
  }
  b.text("Something to ship", 0, 504, 19);
  // The left tip is at 220 + 135 * 5.7 = 989.5, later than the last bar's end at week 5.5 (x =
  // 962.5).
  b.diamond(989.5, 500, 32, 32, kViolet);
  b.text("Milestone", 854.5, 506, 15, c.muted);
  b.text("Drag a bar to rethink the timing. Resize it to change the rough duration.", 0, 590, 15, c.muted);
}

void buildDecision(StarterBuilder& b) {
  const auto& c = b.c;
  b.text("A fork in the road.", 0, 0, 30);
  b.text("A ROUGH FLOWCHART  /  FOLLOW THE QUESTION", 0, 52, 12, c.muted);
  auto start = b.box(0, 210, 205, 100, c.mint, kGreen);
  b.label("Start with an idea", start, 20);
  auto fork = b.diamond(315, 170, 240, 180, c.lilac);
  b.label("Worth a try?", fork, 23);
  auto small = b.box(690, 140, 230, 110, c.peach, kAmber);
  b.label("Make it small.", small, 23);
  auto other = b.cloud(690, 345, 230, 145, c.lilac);
  b.label("What else?", other, 23);
  // The shapes exist before their arrows because a binding needs their ids. The ends match the
  // anchors: the fork's right tip is (315 + 240, 170 + 90) = (555, 260).
  b.arrow(205, 260, 315, 260, start, fork);
  auto yes = b.arrow(555, 260, 690, 195, fork, small);
  b.label("YES", yes, 12, kGreen);
  // Leaves from the fork's bottom tip, (435, 350), so the default "right" anchor is overridden.
  // 418 is the cloud's middle, 345 + 145 / 2, rounded up.
  auto notYet = b.arrow(435, 350, 690, 418, fork, other, "straight", "bottom", "left");
  b.label("NOT YET", notYet, 12, kAmber);
  // Both shapes are centred on x = 805 (690 + 230 / 2), so this link runs from the bottom of one
  // at 250 to the top of the other at 345.
  auto rethink = b.arrow(805, 250, 805, 345, small, other, "elbow-v", "bottom", "top");
  b.label("Learn & rethink", rethink, 15, c.muted);
}

// Moves an element by (dx, dy); an arrow's stored ends move with it.
void moveBy(CanvasObject& o, double dx, double dy) {
  o.left += dx;
  o.top += dy;
  // An arrow also stores its end points in scene coordinates. Shifting only left and top would
  // leave that record at the old place.
  const Json* arrow = o.props.get(SceneProp::qsArrow);
  if (!arrow || !arrow->isObject()) return;
  // The stored record is read-only here, so a copy is changed and then set back.
  Json moved = *arrow;
  for (const char* key : {"x1", "x2"}) {
    // Keys that are absent or not numbers are left as they are.
    if (const Json* v = moved.find(key); v && v->isNumber()) moved.set(key, Json(v->asNumber() + dx));
  }
  for (const char* key : {"y1", "y2"}) {
    if (const Json* v = moved.find(key); v && v->isNumber()) moved.set(key, Json(v->asNumber() + dy));
  }
  o.props.set(SceneProp::qsArrow, std::move(moved));
}

}  // namespace

// Gives the element a fresh random id and its kind. The ids differ on every build, so labels and
// arrows must read them from the element and not assume fixed values.
CanvasObject& DrawingEngine::tagStarterObject(CanvasObject& element, const std::string& kind) {
  const RandomBytes source = [this](uint8_t* out, size_t n) { platform_->randomBytes(out, n); };
  element.props.set(SceneProp::qsId, Json(randomId(source, 10)));
  element.props.set(SceneProp::qsKind, Json(kind));
  return element;
}

// Builds around the starter's own origin without touching the canvas. An unknown id gives an empty
// list, and noteColour matters only for "note".
std::vector<ObjectPtr> DrawingEngine::buildStarter(std::string_view id, bool light, std::string_view noteColour) {
  StarterBuilder b(*this, light);
  if (id == "note") {
    b.note("A thought worth\nkeeping.", 0, 0, std::string(noteColour), 230, 200);
  } else if (id == "flow") {
    buildFlow(b);
  } else if (id == "brainstorm") {
    buildBrainstorm(b);
  } else if (id == "kanban") {
    buildKanban(b);
  } else if (id == "weekly") {
    buildWeekly(b);
  } else if (id == "wireframe") {
    buildWireframe(b);
  } else if (id == "gantt") {
    buildGantt(b);
  } else if (id == "decision") {
    buildDecision(b);
  }
  return b.take();
}

// Builds the elements, centres them as a group, adds them and commits once, so the whole starter
// forms one history entry. Does nothing in view-only mode.
void DrawingEngine::insertStarter(const std::string& id, const std::optional<std::string>& noteColour) {
  if (viewOnly) return;
  setTool(ToolId::Select);
  canvas.discardActiveObject();
  std::vector<ObjectPtr> elements = buildStarter(id, isLightPaper(background), noteColour ? *noteColour : "#eed48c");
  BoundsBuilder bounds;
  for (const auto& o : elements) {
    const Box box = o->boundingBox();
    // Two opposite corners are enough to take in an upright box.
    bounds.add({box.left, box.top});
    bounds.add({box.right(), box.bottom()});
  }
  // An empty list has no bounds to centre.
  if (!elements.empty()) {
    const Box all = bounds.box();
    // The view's middle is known in canvas units and has to be converted, since pan and zoom
    // change which scene point lies there.
    const Point centre = canvas.sceneFromLocal({canvas.width() / 2, canvas.height() / 2});
    // One shift for all keeps the layout intact: a group spanning 0 to 800 with the view centred
    // on 500 moves by 500 - 400 = 100.
    const double dx = centre.x - (all.left + all.width / 2), dy = centre.y - (all.top + all.height / 2);
    for (const auto& o : elements) moveBy(*o, dx, dy);
  }
  // Has to be read before the elements are added, because afterwards the count would include them.
  const bool wasEmpty = count() == 0;
  for (const auto& o : elements) canvas.add(o);
  if (id == "note" && !elements.empty()) selectObjects({elements.front()});
  // The view changes only if the scene was empty, so existing work stays where the user was
  // looking. A lone note is selected instead.
  if (wasEmpty && id != "note") fitAll();
  canvas.requestRender();
  commit();
}

}  // namespace qs
