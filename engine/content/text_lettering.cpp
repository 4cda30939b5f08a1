// Hand lettering and text boxes: the per-glyph jitter of a text, drawn from
// a generator seeded by the element's id, and the record of the box drawn
// around it.
#include <algorithm>
#include <cmath>

#include "canvas/text.h"
#include "common/constants.h"
#include "content/content.h"
#include "core/editor_context.h"
#include "ink/ink_random.h"

namespace qs {

namespace {

// Null for an object of any other type, so callers can leave early; the tag is tested first
// because a static cast checks nothing at run time.
Text* asText(CanvasObject& o) {
  return o.type() == ObjectType::IText || o.type() == ObjectType::Textbox ? static_cast<Text*>(&o) : nullptr;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Moves a text so that the point its origin is bound to stays (an origin
// at the centre keeps the centre).
struct KeepPlace {
  // The centre is read at construction and written back at scope exit, so the guard must be built
  // before the size changes. Unless both axes are centred, left and top stay as they are.
  explicit KeepPlace(CanvasObject& o) : o_(o), centred_(o.originX == OriginX::Center && o.originY == OriginY::Center), c_(o.centerPoint()) {}
  ~KeepPlace() {
    if (centred_) o_.setCenterPoint(c_);
  }
  CanvasObject& o_;
  bool centred_;
  Point c_;
};

}  // namespace

// FNV-1a over UTF-16 units instead of bytes: xor one unit, multiply modulo 2^32. An empty id
// returns the start value.
uint32_t letteringSeed(std::string_view id) {
  uint32_t h = 2166136261u;
  size_t i = 0;
  while (i < id.size()) {
    const auto c = static_cast<unsigned char>(id[i]);
    uint32_t cp = c;
    size_t n = 1;
    if (c >= 0xF0) {
      n = 4;
    } else if (c >= 0xE0) {
      n = 3;
    } else if (c >= 0xC0) {
      n = 2;
    }
    // Clips a sequence cut off by the end of the id, so the reads of id[i + k] stay in range.
    n = std::min(n, id.size() - i);
    if (n > 1) {
      // For C3 A9, n is 2 and the mask 0x1F, which leaves 3; (3 << 6) | 0x29 gives 0xE9.
      cp = c & (0xFFu >> (n + 1));
      for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(id[i + k]) & 0x3Fu);
    }
    // Outside the basic plane: the first (high surrogate) code unit.
    const uint32_t unit = cp >= 0x10000 ? 0xD800u + ((cp - 0x10000) >> 10) : cp;
    h ^= unit;
    h *= 16777619u;
    i += n;
  }
  return h;
}

void Content::applyHandLettering(CanvasObject& element, const std::string& fontKey, int level) {
  element.props.set(SceneProp::qsTextFont, Json(fontKey));
  element.props.set(SceneProp::qsTextRoughness, Json(level));
  Text* t = asText(element);
  if (!t) return;
  // Declared before the first layout and destroyed after the last, so a centred text grows or
  // shrinks about its old centre.
  KeepPlace keep(element);
  Platform* platform = &ctx_.platform();
  t->layout(platform);

  const Json* id = element.props.get(SceneProp::qsId);
  // The generator starts afresh at each call, so the same id, graphemes, size and level give the
  // same jitter.
  InkRandom random(letteringSeed(id && id->isString() ? std::string_view(id->asString()) : std::string_view("quilora")));
  const double s = t->fontSize;
  const bool jitter = (level == 1 || level == 2) && std::isfinite(s) && s > 0;
  const double offset = level == 2 ? 0.055 : 0.025;
  const double grow = level == 2 ? 0.045 : 0.02;

  const size_t count = t->graphemeCount();
  std::vector<TextStyleRun> runs;
  if (jitter) runs.reserve(count);
  const std::vector<TextStyleRun> before = t->normalizedStyles();
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    while (at < before.size() && before[at].end <= i) ++at;
    Json style = Json::object();
    Json::Object& members = style.asObject();
    const bool styled = at < before.size() && before[at].start <= i && before[at].style.isObject();
    members.reserve((styled ? before[at].style.asObject().size() : 0) + (jitter ? 2 : 0));
    if (styled) {
      for (const auto& [k, v] : before[at].style.asObject()) {
        // The old lettering keys are dropped because emplace_back does not look for an existing
        // key; keeping them would leave duplicates when a text is lettered again.
        if (k != "deltaY" && k != "fontSize") members.emplace_back(k, v);
      }
    }
    if (jitter) {
      // Two draws per grapheme, offset first. Another count or order would change the look of
      // existing texts.
      const double d1 = random.next();
      const double d2 = random.next();
      members.emplace_back("deltaY", Json(d1 * s * offset));
      members.emplace_back("fontSize", Json(s * (1 + d2 * grow)));
    }
    // Without jitter, a run that held only lettering keys vanishes here.
    if (!style.asObject().empty()) runs.push_back({i, i + 1, std::move(style)});
  }
  t->styles = std::move(runs);
  t->fontFamily = letteringFamily(fontKey, level);
  t->stroke = Paint::null();
  t->strokeWidth = 0;
  t->layout(platform);
}

void Content::patchTextBox(CanvasObject& element) {
  if (Text* t = asText(element)) t->boxBehaviour = true;
}

// Later layers win: defaults, then the stored record, then the partial. A stored oval given only a
// weight of 5 stays an oval.
void Content::applyTextBox(CanvasObject& element, const Json& partial) {
  Text* t = asText(element);
  if (!t) return;
  // Read before the record changes, since a frame alters the outer size and so the centre.
  const Point centre = element.centerPoint();
  const std::string colour = element.fill.kind == Paint::Kind::Text ? element.fill.text : "#ffffff";
  Json record = Json::object({{"frame", Json(false)},
                              {"mask", Json(false)},
                              {"maskColor", Json("#ffffff")},
                              {"shape", Json("rectangle")},
                              {"weight", Json(2)},
                              {"color", Json(colour)}});
  auto overlay = [&](const Json* from) {
    if (!from || !from->isObject()) return;
    for (const auto& [k, v] : from->asObject()) {
      if (k == "frame" || k == "mask" || k == "maskColor" || k == "shape" || k == "weight" || k == "color" || k == "dash") {
        record.set(k, v);
      }
    }
  };
  overlay(element.props.get(SceneProp::qsTextBox));
  overlay(&partial);
  // A solid outline carries no dash.
  if (const Json* d = record.find("dash"); d && !d->isArray()) {
    auto& members = record.asObject();
    members.erase(std::remove_if(members.begin(), members.end(), [](const auto& m) { return m.first == "dash"; }), members.end());
  }
  element.props.set(SceneProp::qsTextBox, std::move(record));
  patchTextBox(element);
  element.backgroundColor.clear();
  element.setCenterPoint(centre);
  ctx_.canvas().requestRender();
}

std::string Content::textFontKey(const CanvasObject& text) const {
  const std::string_view key = text.props.text(SceneProp::qsTextFont);
  if (!key.empty() && fontStack(key)) return std::string(key);
  std::string_view family;
  if (text.type() == ObjectType::IText || text.type() == ObjectType::Textbox) family = static_cast<const Text&>(text).fontFamily;
  // The Quilora names are tested before "Patrick Hand" because their families list it as a
  // fallback; the other order would answer "hand" for them.
  if (contains(family, "Quilora Field")) return "field";
  if (contains(family, "Quilora Scribble")) return "scribble";
  if (contains(family, "Quilora Fast")) return "fast";
  if (contains(family, "Patrick Hand")) return "hand";
  if (contains(family, "Mono") || contains(family, "monospace")) return "code";
  return "aptos";
}

int Content::textRoughness(const CanvasObject& text) {
  const Json* v = text.props.get(SceneProp::qsTextRoughness);
  if (!v || !v->isNumber()) return 0;
  const double level = v->asNumber();
  // Only exactly 1 or 2 count; 1.5 reads as 0.
  return level == 1 || level == 2 ? static_cast<int>(level) : 0;
}

}  // namespace qs
