/*
 * Builds scene texts by joining JSON fragments, without a JSON writer. Both generators walk an
 * index from 0 to the count, turn it into a column and a row, and choose the kind of element by
 * its remainder. The mixed scene takes its shared properties from common, whose placeholder type
 * withType replaces; the plain scene writes shorter records of its own. Fragments carry no outer
 * braces, so the generators must supply the braces and the commas between them. A count of zero
 * gives a scene with an empty object list.
 */
#include "bench/scene_generator.h"

#include <cmath>

#include "common/numbers.h"

namespace qs {

namespace {

// The type is written as the placeholder "X" for withType to replace. The fill goes in unescaped,
// so it must hold no quotes or backslashes.
std::string common(double left, double top, double w, double h, const char* fill) {
  std::string s = R"("type":"X","version":"7.4.0","originX":"left","originY":"top","left":)" + numberText(left) +
                  R"(,"top":)" + numberText(top) + R"(,"width":)" + numberText(w) + R"(,"height":)" + numberText(h) +
                  R"(,"fill":")" + fill +
                  R"(","stroke":"#f0f0f4","strokeWidth":3,"strokeLineCap":"round","strokeDashOffset":0,)"
                  R"("strokeLineJoin":"round","strokeUniform":false,"strokeMiterLimit":4,"scaleX":1,"scaleY":1,)"
                  R"("angle":0,"flipX":false,"flipY":false,"opacity":1,"shadow":null,"visible":true,)"
                  R"("backgroundColor":"","fillRule":"nonzero","paintFirst":"fill",)"
                  R"("globalCompositeOperation":"source-over","skewX":0,"skewY":0)";
  return s;
}

std::string withType(std::string s, const char* type) {
  // Only the first "X" is replaced, and common puts it at the very start. Text without the
  // placeholder would make replace throw, because find then returns npos.
  s.replace(s.find("\"X\""), 3, std::string("\"") + type + "\"");
  return s;
}

// A unique 8-character id per element: its number in base 64.
std::string id(int i) {
  // The mask with 63 needs exactly 64 characters here, and ids are unique only while these all
  // differ.
  static const char* alphabet = "useandom-26T198340PX75pxJACKVERYMINDBUSHWOLF_GQZbfghjklqvwyzrict";
  std::string s(8, 'q');
  unsigned v = static_cast<unsigned>(i);
  // Digits are filled from the right, and all eight places are overwritten. Number 65 is 1 * 64 +
  // 1, so it ends in two "s" after six "u", the zero digit.
  for (int k = 7; k >= 0; --k) {
    s[static_cast<size_t>(k)] = alphabet[v & 63];
    v >>= 6;
  }
  return s;
}

// A wobbly closed outline like the hand-drawn ink writes.
std::string wobblyPath(double w, double h, int seed) {
  std::string p = "[";
  double x = 0, y = 0;
  // The shifts and exclusive-ors below would stay at zero for ever from a zero state, so the
  // lowest bit is set. Seeds 2 and 3 therefore give the same outline; the caller passes 2, 8, 14
  // and so on, which stay distinct.
  unsigned s = static_cast<unsigned>(seed) | 1u;
  auto jitter = [&]() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The state divided by its largest value lies between 0 and 1, so the result lies between
    // -1.25 and 1.25.
    return (s / 4294967295.0 - 0.5) * 2.5;
  };
  p += "[\"M\"," + numberText(x + jitter()) + "," + numberText(y + jitter()) + "]";
  const double corners[4][2] = {{w, 0}, {w, h}, {0, h}, {0, 0}};
  for (const auto& c : corners) {
    // Both control points lie near the middle of the edge, within 2.5 units of it on each axis, so
    // an edge bows only slightly.
    const double mx = (x + c[0]) / 2 + jitter(), my = (y + c[1]) / 2 + jitter();
    p += ",[\"C\"," + numberText(mx + jitter()) + "," + numberText(my + jitter()) + "," + numberText(mx + jitter()) +
         "," + numberText(my + jitter()) + "," + numberText(c[0] + jitter()) + "," + numberText(c[1] + jitter()) + "]";
    // The next edge starts its reckoning from the exact corner, not the jittered end point, so the
    // wobble does not add up around the outline.
    x = c[0];
    y = c[1];
  }
  p += ",[\"Z\"]]";
  return p;
}

}  // namespace

std::string generatedSceneText(int count) {
  std::string out = R"({"version":"7.4.0","objects":[)";
  for (int i = 0; i < count; ++i) {
    if (i) out += ',';
    // Element 250 is in column 50 and row 2, which puts it at left 6020 and top 260.
    const double left = (i % 100) * 120.0 + 20;
    const double top = (i / 100) * 120.0 + 20;
    // The fragment ends with a comma, so another property must follow it.
    std::string props = R"("qsFillColor":"none","qsFillHatch":"none","qsId":")" + id(i) + "\",";
    switch (i % 6) {
      case 0:
        out += R"({"rx":14,"ry":14,)" + props + R"("qsKind":"rect",)" + withType(common(left, top, 77, 57, "transparent"), "Rect") + "}";
        break;
      case 1:
        // The radii are half of the width and height: 77 / 2 = 38.5 and 57 / 2 = 28.5.
        out += R"({"rx":38.5,"ry":28.5,)" + props + R"("qsKind":"circle",)" +
               withType(common(left, top, 77, 57, "#ff8a80"), "Ellipse") + "}";
        break;
      case 2:
        out += "{" + props + R"("qsKind":"diamond","qsSloppy":{"seed":)" + std::to_string(1103527590 + i) +
               R"(,"level":1},"qsInkVersion":4,)" + withType(common(left, top, 80, 60, "transparent"), "Path") +
               R"(,"path":)" + wobblyPath(80, 60, i) + "}";
        break;
      case 3:
        out += "{" + props + R"("qsKind":"line","qsLine":{"points":[{"x":0,"y":0},{"x":80,"y":60}],"seed":)" +
               std::to_string(i) + "},"+ withType(common(left, top, 80, 60, ""), "Path") +
               R"(,"path":[["M",0.3127,-0.2041],["Q",40.1123,29.8766,80.2213,60.0871]]})";
        break;
      case 4:
        // Texts and arrows write their own qsId instead of taking props. The height of 26.68 below
        // is the font size times the line height, 23 * 1.16.
        out += R"({"fontSize":23,"fontWeight":"normal","fontFamily":"'Quilora Field', 'Patrick Hand', cursive","fontStyle":"normal","lineHeight":1.16,"text":"Note )" +
               std::to_string(i) +
               R"(","charSpacing":0,"textAlign":"left","styles":[],"pathStartOffset":0,"pathSide":"left","pathAlign":"baseline","underline":false,"overline":false,"linethrough":false,"textBackgroundColor":"","direction":"ltr","textDecorationThickness":66.667,)" +
               R"("qsTextFont":"field","qsTextRoughness":0,"qsId":")" + id(i) + R"(","qsKind":"text",)" +
               withType(common(left, top, 80, 26.68, "#f0f0f4"), "IText") + "}";
        break;
      default:
        // The children are placed from the middle of the 80-unit group: the shaft runs from -40 to
        // 28 and the head from 28 to 40. Each fragment gets its type before the pieces are joined,
        // so every placeholder is replaced in its own text.
        out += R"({"subTargetCheck":false,"interactive":false,"qsArrow":{"x1":0,"y1":0,"x2":80,"y2":0,"startCap":"none","endCap":"closed"},"qsId":")" +
               id(i) + R"(","qsKind":"arrow",)" + withType(common(left, top, 80, 12, ""), "Group") +
               R"(,"layoutManager":{"type":"layoutManager","strategy":"fit-content"},"objects":[{)" +
               withType(common(-40, -1.5, 68, 0, ""), "Path") + R"(,"path":[["M",0,0],["L",68,0]]},{)" +
               withType(common(28, -6, 12, 12, "#f0f0f4"), "Triangle") + "}]}";
        break;
    }
  }
  out += R"(],"background":"transparent"})";
  return out;
}

std::string generatedShapesSceneText(int count) {
  std::string out = R"({"version":"7.4.0","objects":[)";
  for (int i = 0; i < count; ++i) {
    if (i) out += ',';
    const double left = (i % 100) * 120.0;
    const double top = (i / 100) * 120.0;
    // Unlike props, this fragment has no trailing comma and closes each record.
    const std::string place = R"("originX":"left","originY":"top","left":)" + numberText(left) + R"(,"top":)" + numberText(top) +
                              R"(,"stroke":"#f0f0f4","strokeWidth":3,"qsId":")" + id(i) + "\"";
    // A row of 100 is a multiple of four, so each column holds a single kind of shape all the way
    // down.
    switch (i % 4) {
      case 0:
        // With the stroke of 3 units around it, 77 x 57 fills the 80 x 60 of the grid's shapes.
        out += R"({"type":"Rect","qsKind":"rect","width":77,"height":57,"fill":"transparent",)" + place + "}";
        break;
      case 1:
        out += R"({"type":"Ellipse","qsKind":"circle","rx":38.5,"ry":28.5,"width":77,"height":57,"fill":"transparent",)" + place + "}";
        break;
      case 2:
        out += R"({"type":"Path","qsKind":"diamond","path":[["M",40,0],["L",80,30],["L",40,60],["L",0,30],["Z"]],"fill":"transparent",)" +
               place + "}";
        break;
      default:
        out += R"({"type":"Line","qsKind":"line","x1":-40,"x2":40,"y1":-30,"y2":30,"fill":"",)" + place + "}";
        break;
    }
  }
  out += R"(],"background":"transparent"})";
  return out;
}

}  // namespace qs
