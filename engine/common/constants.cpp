/*
 * Holds the lookup tables for scene properties, papers and fonts, and turns a drawing style into
 * JSON and back. The lookups are linear searches that return an entry, a fallback or nothing.
 * Positions in the scene property table double as enum values, so table and enum must change
 * together. The style functions mirror each other: styleToJson writes the keys that mergeStyle
 * reads, and a new style field needs a line in both. Random ids draw their bytes from a source
 * that the caller supplies.
 */
#include "common/constants.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qs {

// The position of a name is the value of its SceneProp, as both lookups cast between index and
// enum without a check. Insert or move a name here and in the enum alike. The last entry is
// spelled "_isGuide" while its enum value is isGuide.
const std::array<std::string_view, kScenePropCount> sceneProperties = {
    "qsTextBox",   "qsCallout",   "qsPaintRegion", "qsPencil",      "qsLine",      "qsInkVersion", "qsMedia",
    "qsLabel",     "qsFillColor", "qsFillHatch",   "qsTextFont",    "qsTextRoughness", "qsId",     "qsKind",
    "qsPoly",      "qsRoundedPoly", "qsSloppy",    "qsOrigin",      "qsArrow",     "qsStartBind",  "qsEndBind",
    "qsFrameName", "qsFrameIndex", "qsCrop",       "qsCloud",       "qsDiagram",   "_isGuide",
};

std::optional<SceneProp> scenePropFromName(std::string_view name) {
  // Rejects most foreign names before the search. It relies on the table: the shortest name,
  // "qsId", has 4 characters, and each name starts with q or an underscore. A new name that breaks
  // either rule would never be found.
  if (name.size() < 4 || (name[0] != 'q' && name[0] != '_')) return std::nullopt;
  for (size_t i = 0; i < sceneProperties.size(); ++i) {
    if (sceneProperties[i] == name) return static_cast<SceneProp>(i);
  }
  return std::nullopt;
}

// The first entry is also the fallback of paperColour, so reordering the table changes what an
// unknown id gives.
const std::array<PaperColour, 7> paperColours = {{
    {"quilora", "#000000"},
    {"black", "#000000"},
    {"grey", "#808080"},
    {"white", "#ffffff"},
    {"parchment", "#f5e6c8"},
    {"blueprint", "#0d2b5e"},
    {"legal", "#f5f0d0"},
}};

const std::array<std::string_view, 3> lightPapers = {"white", "parchment", "legal"};

std::string_view paperColour(std::string_view id) {
  for (const auto& p : paperColours) {
    if (p.id == id) return p.colour;
  }
  return paperColours[0].colour;
}

// An unknown id counts as not light, which agrees with the black that paperColour gives it.
bool isLightPaper(std::string_view id) {
  return std::find(lightPapers.begin(), lightPapers.end(), id) != lightPapers.end();
}

const std::array<FontStack, 6> fontStacks = {{
    {"field", "'Quilora Field', 'Patrick Hand', cursive"},
    {"scribble", "'Quilora Scribble', 'Patrick Hand', cursive"},
    {"hand", "'Patrick Hand', 'Comic Sans MS', cursive"},
    {"code", "'JetBrains Mono', 'Fira Code', monospace"},
    {"fast", "'Quilora Fast', 'Patrick Hand', sans-serif"},
    {"aptos", "'Aptos', 'Segoe UI', system-ui, sans-serif"},
}};

std::optional<std::string_view> fontStack(std::string_view key) {
  for (const auto& f : fontStacks) {
    if (f.key == key) return f.family;
  }
  return std::nullopt;
}

const std::array<std::string_view, 3> fontCuts = {"", " Sketch", " Rough"};

// Each row is one family in the order of fontCuts, so family f with cut c sits at 3 * f + c.
const std::array<std::string_view, 9> ownFontFamilies = {
    "Quilora Field",    "Quilora Field Sketch",    "Quilora Field Rough",
    "Quilora Scribble", "Quilora Scribble Sketch", "Quilora Scribble Rough",
    "Quilora Fast",     "Quilora Fast Sketch",     "Quilora Fast Rough",
};

std::string randomId(const RandomBytes& source, size_t length) {
  std::string id;
  // A length of zero returns before the source is called.
  if (length == 0) return id;
  std::vector<uint8_t> bytes(length);
  source(bytes.data(), length);
  id.reserve(length);
  // The mask keeps the low six bits, an index from 0 to 63. As 256 is a multiple of 64, each
  // symbol answers to four byte values and none is favoured; an alphabet of another size would
  // need a different reduction. The test precedes the decrement, so the unsigned index ends after
  // byte 0.
  for (size_t i = length; i-- > 0;) id += idAlphabet[bytes[i] & 63];
  return id;
}

Json styleToJson(const DrawingStyle& s) {
  return Json::object({
      {"stroke", s.stroke},
      {"fill", s.fill},
      {"fillHatch", s.fillHatch},
      {"strokeWidth", s.strokeWidth},
      {"opacity", s.opacity},
      {"lineStyle", s.lineStyle},
      {"cornerRadius", s.cornerRadius},
      {"font", s.font},
      {"fontSize", s.fontSize},
      {"polygonMode", s.polygonMode},
      {"polygonSides", s.polygonSides},
      {"splineTension", s.splineTension},
      {"sloppiness", s.sloppiness},
      {"arrowStartCap", s.arrowStartCap},
      {"arrowEndCap", s.arrowEndCap},
      {"diagram", Json::object({{"variant", s.diagram.variant},
                                {"head", s.diagram.head},
                                {"shaft", s.diagram.shaft},
                                {"cloud", s.diagram.cloud}})},
      {"arrowRoute", s.arrowRoute},
      {"calloutShape", s.calloutShape},
      {"textFrame", s.textFrame},
      {"textMask", s.textMask},
      {"textMaskColor", s.textMaskColor},
  });
}

namespace {

// The overloads are picked by the type of the style field. A missing key or a value of another
// JSON type leaves the field as it was.
void take(const Json& from, std::string_view key, std::string& to) {
  if (const Json* v = from.find(key); v && v->isString()) to = v->asString();
}
void take(const Json& from, std::string_view key, double& to) {
  if (const Json* v = from.find(key); v && v->isNumber()) to = v->asNumber();
}
void take(const Json& from, std::string_view key, int& to) {
  // Converting a double that int can't hold is undefined behaviour, so values that aren't finite
  // are skipped and the rest clamped before the cast. The fraction is dropped: 6.9 gives 6, and
  // 5e12 gives 1000000000.
  if (const Json* v = from.find(key); v && v->isNumber() && std::isfinite(v->asNumber())) {
    to = static_cast<int>(std::clamp(v->asNumber(), -1e9, 1e9));
  }
}
void take(const Json& from, std::string_view key, bool& to) {
  if (const Json* v = from.find(key); v && v->isBool()) to = v->asBool();
}

}  // namespace

void mergeStyle(DrawingStyle& s, const Json& p) {
  if (!p.isObject()) return;
  take(p, "stroke", s.stroke);
  take(p, "fill", s.fill);
  take(p, "fillHatch", s.fillHatch);
  take(p, "strokeWidth", s.strokeWidth);
  take(p, "opacity", s.opacity);
  take(p, "lineStyle", s.lineStyle);
  take(p, "cornerRadius", s.cornerRadius);
  take(p, "font", s.font);
  take(p, "fontSize", s.fontSize);
  take(p, "polygonMode", s.polygonMode);
  take(p, "polygonSides", s.polygonSides);
  take(p, "splineTension", s.splineTension);
  take(p, "sloppiness", s.sloppiness);
  take(p, "arrowStartCap", s.arrowStartCap);
  take(p, "arrowEndCap", s.arrowEndCap);
  // The nested record is merged key by key too, so {"head":0.3} changes the head and keeps the
  // variant, shaft and cloud already in the style.
  if (const Json* d = p.find("diagram"); d && d->isObject()) {
    take(*d, "variant", s.diagram.variant);
    take(*d, "head", s.diagram.head);
    take(*d, "shaft", s.diagram.shaft);
    take(*d, "cloud", s.diagram.cloud);
  }
  take(p, "arrowRoute", s.arrowRoute);
  take(p, "calloutShape", s.calloutShape);
  take(p, "textFrame", s.textFrame);
  take(p, "textMask", s.textMask);
  take(p, "textMaskColor", s.textMaskColor);
}

}  // namespace qs
