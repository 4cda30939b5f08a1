// Tables shared by the engine, the shape and text code and the workspace,
// the default drawing style, and random ids. Plain data; nothing here keeps
// state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace qs {

struct DiagramOptions {
  std::string variant = "block";  // "block", "chevron", "ribbon"
  double head = 0.24;             // 0.1 to 0.45
  double shaft = 0.48;            // 0.2 to 0.9
  std::string cloud = "cloud";    // "cloud", "thought"
  friend bool operator==(const DiagramOptions&, const DiagramOptions&) = default;
};

inline const DiagramOptions defaultDiagramOptions{};

// The widest outline the tools make: the heaviest weight the property editor
// offers. Stroke widths read from records are drawn and hit within 0 to this.
inline constexpr double kMaxStrokeWidth = 10;

// The record every new element takes its look from. Nothing here is
// clamped; the property editor and the tools keep the values in range.
struct DrawingStyle {
  std::string stroke = "#f0f0f4";
  std::string fill = "none";
  std::string fillHatch = "none";
  double strokeWidth = 3;
  double opacity = 1;
  std::string lineStyle = "solid";
  double cornerRadius = 14;
  std::string font = "field";
  double fontSize = 16;
  std::string polygonMode = "freedraw";
  int polygonSides = 6;
  double splineTension = 0.5;
  int sloppiness = 0;
  std::string arrowStartCap = "none";
  std::string arrowEndCap = "closed";
  DiagramOptions diagram = defaultDiagramOptions;
  std::string arrowRoute = "straight";
  std::string calloutShape = "rectangle";
  bool textFrame = false;
  bool textMask = false;
  std::string textMaskColor = "#ffffff";
  friend bool operator==(const DrawingStyle&, const DrawingStyle&) = default;
};

inline const DrawingStyle defaultStyle{};

// The style as a JSON record with the keys in their table order, and back:
// a partial record updates only the keys it holds with a value of the
// right type.
Json styleToJson(const DrawingStyle& style);
void mergeStyle(DrawingStyle& style, const Json& partial);

// The application properties an element record keeps, in writing order.
enum class SceneProp : uint8_t {
  qsTextBox, qsCallout, qsPaintRegion, qsPencil, qsLine, qsInkVersion, qsMedia, qsLabel,
  qsFillColor, qsFillHatch, qsTextFont, qsTextRoughness, qsId, qsKind, qsPoly, qsRoundedPoly,
  qsSloppy, qsOrigin, qsArrow, qsStartBind, qsEndBind, qsFrameName, qsFrameIndex, qsCrop,
  qsCloud, qsDiagram, isGuide,
};
inline constexpr size_t kScenePropCount = 27;
extern const std::array<std::string_view, kScenePropCount> sceneProperties;
std::optional<SceneProp> scenePropFromName(std::string_view name);
inline std::string_view scenePropName(SceneProp p) { return sceneProperties[static_cast<size_t>(p)]; }

struct PaperColour {
  std::string_view id;
  std::string_view colour;
};
extern const std::array<PaperColour, 7> paperColours;
extern const std::array<std::string_view, 3> lightPapers;
// The colour of a paper id; an unknown id gives the colour of `quilora`.
std::string_view paperColour(std::string_view id);
bool isLightPaper(std::string_view id);

struct FontStack {
  std::string_view key;
  std::string_view family;
};
extern const std::array<FontStack, 6> fontStacks;
// The family text of a known font key, or nothing.
std::optional<std::string_view> fontStack(std::string_view key);
extern const std::array<std::string_view, 3> fontCuts;
extern const std::array<std::string_view, 9> ownFontFamilies;

inline constexpr double polygonCloseDistance = 12;

// The 64-symbol URL-safe alphabet of random ids.
inline constexpr std::string_view idAlphabet = "useandom-26T198340PX75pxJACKVERYMINDBUSHWOLF_GQZbfghjklqvwyzrict";

// Fills a buffer with cryptographically random bytes.
using RandomBytes = std::function<void(uint8_t* out, size_t count)>;

// A text of `length` random characters of idAlphabet, one random byte per
// character, built from the last byte to the first.
std::string randomId(const RandomBytes& source, size_t length = 21);

}  // namespace qs
