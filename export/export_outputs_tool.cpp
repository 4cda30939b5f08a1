// Draws the fixture drawing with the engine's own tools (every element
// kind built so far: shapes, diagram shapes, frames, polygons, pencil,
// paint regions, hatches, lettered texts, pictures, groups) and writes it
// with what the judges of the exports read:
//   fixture.json       the SceneJSON
//   drawing.svg, .json the SVG of the whole drawing on white paper, and
//                      where its fonts go and which
//   frame-N.svg        each frame's picture (frames left out) at 2x, for a
//                      rasteriser; frames.json their entries in slide order
//   sheet.svg          the drawing laid on Letter landscape at 150 dpi
//   drawing.dxf        the DXF; dxf-expected.json what the canvas model
//                      says its entities must hold
// Usage: export_outputs OUT_DIR
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "canvas/polyline.h"
#include "common/json.h"
#include "common/numbers.h"
#include "core/test_engine.h"
#include "document/scene_json.h"
#include "export/dxf_writer.h"
#include "export/export_names.h"
#include "export/paper.h"
#include "export/png_resolution.h"
#include "export/svg_writer.h"

using namespace qs;

namespace {

void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) {
    std::cerr << "cannot write " << path << "\n";
    std::exit(1);
  }
}

std::string big32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string pngChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  return big32(static_cast<uint32_t>(data.size())) + body + big32(qs::crc32(body));
}

// An RGBA PNG of w x h pixels from a pixel function.
template <typename F>
std::string makePng(int w, int h, F pixel) {
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0';
    for (int x = 0; x < w; ++x) {
      const uint32_t c = pixel(x, y);
      raw += static_cast<char>(c >> 24);
      raw += static_cast<char>(c >> 16);
      raw += static_cast<char>(c >> 8);
      raw += static_cast<char>(c);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 6);
  z.resize(size);
  const std::string ihdr = big32(static_cast<uint32_t>(w)) + big32(static_cast<uint32_t>(h)) + std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", z) + pngChunk("IEND", "");
}

std::string dataUrl(const std::string& png) { return "data:image/png;base64," + encodeBase64(png); }

// Replaces every pattern source the test platform drew (it draws no
// pixels) with a real hatch tile.
void realTiles(Json& record, const std::string& tile) {
  if (Json* fill = record.find("fill"); fill && fill->isObject()) {
    if (Json* source = fill->find("source")) *source = Json(tile);
  }
  if (Json* members = record.find("objects"); members && members->isArray()) {
    for (Json& m : members->asArray()) realTiles(m, tile);
  }
}

Json parse(const std::string& text) {
  auto r = parseJson(text);
  if (!r.ok) {
    std::cerr << "fixture record does not parse: " << text << "\n";
    std::exit(1);
  }
  return std::move(r.value);
}

std::string jsonText(const std::string& s) {
  std::string out;
  JsonWriter w(out);
  w.string(s);
  return out;
}

std::string boxJson(const Box& b) {
  return "{\"left\":" + numberText(b.left) + ",\"top\":" + numberText(b.top) + ",\"width\":" + numberText(b.width) +
         ",\"height\":" + numberText(b.height) + "}";
}

std::string pointsJson(const std::vector<Point>& pts) {
  std::string out = "[";
  for (size_t i = 0; i < pts.size(); ++i) out += (i ? ",[" : "[") + numberText(pts[i].x) + "," + numberText(pts[i].y == 0 ? 0 : -pts[i].y) + "]";
  return out + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: export_outputs OUT_DIR\n";
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);

  // --- the drawing, made with the tools ---
  testing_support::EngineFixture f;
  DrawingEngine& e = *f.engine;
  auto draw = [&](const char* tool, Point a, Point b, const char* fill = "none", const char* hatch = "none", int level = 0) {
    e.style.fill = fill;
    e.style.fillHatch = hatch;
    e.style.sloppiness = level;
    e.style.stroke = "#1e1e24";
    e.setTool(tool);
    f.drag(a, b);
  };
  // Frames first (behind everything): A and B share a name, C's is cleared.
  draw("frame", {0, 0}, {400, 300});
  draw("frame", {450, 0}, {850, 300});
  draw("frame", {0, 350}, {800, 800});
  // Frame A: a solid red marker, the ellipse, triangle and diagram shapes.
  draw("rect", {20, 20}, {120, 100}, "#e03131", "solid");
  draw("circle", {150, 20}, {250, 100});
  draw("triangle", {280, 20}, {380, 100}, "#ffd43b", "solid");
  draw("diamond", {20, 150}, {120, 250}, "#1971c2", "diagonal", 1);
  draw("cloud", {150, 150}, {250, 250}, "none", "none", 1);
  draw("blockarrow", {280, 150}, {380, 250});
  // Frame B: a solid blue marker, the ribbon, polygons, pencil and a bucket fill.
  draw("rect", {470, 20}, {570, 100}, "#1c7ed6", "solid");
  draw("ribbon", {600, 20}, {830, 100});
  e.style.polygonMode = "freedraw";
  e.style.fill = "none";
  e.setTool("polygon");
  for (Point p : {Point{470, 150}, Point{560, 160}, Point{520, 250}, Point{470, 150}}) {
    f.press(p);
    f.release(p);
  }
  e.style.polygonSides = 5;
  draw("ngon", {600, 150}, {690, 240});
  e.style.stroke = "#2f9e44";
  e.setTool("pencil");
  f.press({720, 150});
  for (int i = 1; i <= 20; ++i) f.move({720.0 + i * 5, 150.0 + (i % 5) * 8});
  f.release({820, 190});
  // A closed pencil loop, filled by the bucket: a paint region.
  e.setTool("pencil");
  f.press({720, 220});
  for (Point p : {Point{830, 220}, Point{830, 290}, Point{720, 290}, Point{720, 218}}) {
    const Point from = e.canvas.objects().empty() ? p : p;
    (void)from;
    f.move(p);
  }
  f.release({722, 220});
  e.style.fill = "#fab005";
  e.style.fillHatch = "solid";
  e.setTool("bucket");
  f.press({775, 255});
  f.release({775, 255});

  // Frame indices: B first, then A, then C.
  const auto& objects = e.canvas.objects();
  int frameNo = 0;
  for (const auto& o : objects) {
    if (o->props.text(SceneProp::qsKind) != "frame") continue;
    static const char* names[] = {"Intro/\xC3\x9C" "berblick", "Intro/\xC3\x9C" "berblick", ""};
    static const double indices[] = {2, 1, 3};
    o->props.set(SceneProp::qsFrameName, Json(names[frameNo]));
    o->props.set(SceneProp::qsFrameIndex, Json(indices[frameNo]));
    ++frameNo;
  }

  // --- what the tools cannot make yet, as records ---
  Json scene = parse(sceneText(objects));
  Json& records = *scene.find("objects");
  const std::string tile = dataUrl(makePng(16, 16, [](int x, int y) { return (x + y) % 8 < 2 ? 0x1971c2ffu : 0u; }));
  for (Json& r : records.asArray()) realTiles(r, tile);
  // A 40 x 30 photograph: green left half, magenta right half; shown
  // cropped to its right 30 x 30 part, 4 times larger.
  const std::string photo = dataUrl(makePng(40, 30, [](int x, int) { return x < 20 ? 0x2f9e44ffu : 0xc2255cffu; }));
  const std::string extra[] = {
      R"({"type":"Rect","qsKind":"rect","qsId":"greenMrk","originX":"left","originY":"top","left":20,"top":370,"width":100,"height":80,"fill":"#2f9e44","stroke":"#1e1e24","strokeWidth":2})",
      R"({"type":"IText","qsKind":"text","qsId":"textAAAA","qsTextFont":"field","qsTextRoughness":1,"originX":"left","originY":"top","left":150,"top":380,"fontSize":28,)"
      R"("fontFamily":"'Quilora Field Sketch', 'Quilora Field', 'Patrick Hand', cursive","fill":"#1e1e24","text":"Hand <lettered>\nsecond & line",)"
      R"("styles":[{"start":0,"end":1,"style":{"deltaY":-1.5,"fontSize":30}},{"start":1,"end":2,"style":{"deltaY":0.8,"fontSize":27,"fill":"#e03131"}}]})",
      R"({"type":"Textbox","qsKind":"text","qsId":"textBBBB","originX":"left","originY":"top","left":450,"top":380,"width":160,"fontSize":18,"textAlign":"center",)"
      R"("fontFamily":"'Quilora Scribble Rough', 'Patrick Hand', cursive","fill":"#1e1e24","backgroundColor":"#fff3bf","text":"A text box that wraps at its width"})",
      std::string(R"({"type":"Image","qsKind":"image","qsId":"photoAAA","qsCrop":{"x":10,"y":0,"w":30,"h":30},"originX":"left","originY":"top","left":150,"top":520,"width":30,"height":30,"cropX":10,"cropY":0,"scaleX":4,"scaleY":4,"src":")") +
          photo + R"("})",
      R"({"type":"Group","qsKind":"note","qsId":"noteAAAA","left":450,"top":520,"width":160,"height":160,"angle":8,"objects":[)"
      R"({"type":"Rect","left":-80,"top":-80,"width":160,"height":160,"fill":"#fff59d","strokeWidth":0},)"
      R"({"type":"Textbox","left":-70,"top":-70,"width":140,"fontSize":16,"fontFamily":"'Quilora Fast', 'Patrick Hand', cursive","fill":"#333333","text":"A note"},)"
      R"({"type":"Polygon","left":52,"top":52,"points":[{"x":0,"y":0},{"x":28,"y":0},{"x":28,"y":28}],"fill":"#e6d67a","strokeWidth":0}]})",
  };
  for (const std::string& r : extra) records.asArray().push_back(parse(r));
  std::string fixture;
  {
    JsonWriter w(fixture);
    w.value(scene);
  }
  write(out / "fixture.json", fixture);

  // --- the drawing read back as any scene is ---
  TestPlatform platform;
  std::vector<ObjectPtr> drawing;
  reviveSceneText(fixture, &platform, [&](ReviveResult r) {
    if (!r.ok) {
      std::cerr << "fixture does not read: " << r.error << "\n";
      std::exit(1);
    }
    drawing = std::move(r.objects);
  });

  const Box bounds = drawingBounds(drawing, 1000, 800);
  const SvgResult svg = sceneSvg(drawing, {bounds, "#ffffff", 1, false});
  write(out / "drawing.svg", svg.text);
  std::string families = "[";
  for (size_t i = 0; i < svg.fontFamilies.size(); ++i) families += (i ? ",\"" : "\"") + svg.fontFamilies[i] + "\"";
  write(out / "drawing.json", "{\"fontInsertAt\":" + std::to_string(svg.fontInsertAt) + ",\"fontFamilies\":" + families +
                                  "],\"bounds\":" + boxJson(bounds) + "}");

  // Frames in slide order, each rendered without the frames at 2x.
  const auto frames = listFrames(drawing);
  std::vector<std::string> entryNames;
  for (const auto& fr : frames) entryNames.push_back(frameFileName("Q3 plan", fr.name));
  entryNames = uniqueNames(entryNames);
  std::string framesJson = "[";
  for (size_t i = 0; i < frames.size(); ++i) {
    write(out / ("frame-" + std::to_string(i + 1) + ".svg"), sceneSvg(drawing, {frames[i].bounds, "#ffffff", 2, true}).text);
    framesJson += (i ? "," : "") + std::string("{\"name\":") + jsonText(frames[i].name) + ",\"entryName\":" + jsonText(entryNames[i]) +
                  ",\"bounds\":" + boxJson(frames[i].bounds) + "}";
  }
  write(out / "frames.json", framesJson + "]");

  // The sheet: Letter landscape, 150 dpi, margin 0.25 in, the drawing
  // fitted into the printable area.
  PrintSettings settings;
  const PixelBudget budget = pagePixelBudget(settings);
  const PageGeometry geometry = pageGeometry(settings);
  const double margin = geometry.margin * budget.dpi;
  const FitResult fit = containFit(bounds, budget.width - 2 * margin, budget.height - 2 * margin);
  const double k = fit.width / bounds.width;
  const Box sheetView{bounds.left - (margin + fit.x) / k, bounds.top - (margin + fit.y) / k, budget.width / k, budget.height / k};
  const SvgResult sheet = sceneSvg(drawing, {sheetView, "#ffffff", k, false});
  write(out / "sheet.svg", sheet.text);

  // DXF and what the model says about it.
  const DxfResult dxf = buildDxf(drawing);
  write(out / "drawing.dxf", dxf.text);
  std::string expected = "{\"exported\":" + std::to_string(dxf.exported) + ",\"skipped\":" + std::to_string(dxf.skipped) + ",\"rects\":[";
  bool first = true;
  std::string polygons = "],\"polygons\":[";
  bool firstPolygon = true;
  for (const auto& o : drawing) {
    if (!isExportable(*o)) continue;
    const std::string_view kind = o->props.text(SceneProp::qsKind);
    if (o->type() == ObjectType::Rect && kind == "rect") {
      const Box b = o->boundingBox();
      expected += (first ? "" : ",") + pointsJson({{b.left, b.top}, {b.right(), b.top}, {b.right(), b.bottom()}, {b.left, b.bottom()}});
      first = false;
    }
    if (o->type() == ObjectType::Polygon) {
      const auto& poly = static_cast<const PolyObject&>(*o);
      std::vector<Point> pts;
      const Matrix m = o->sceneMatrix();
      const Point c = o->geometryCenter();
      for (Point p : poly.points) pts.push_back(m.apply({p.x - c.x, p.y - c.y}));
      polygons += (firstPolygon ? "" : ",") + pointsJson(pts);
      firstPolygon = false;
    }
  }
  write(out / "dxf-expected.json", expected + polygons + "]}");
  std::cout << "fixture: " << drawing.size() << " elements, " << frames.size() << " frames, DXF " << dxf.exported
            << " exported, " << dxf.skipped << " skipped\n";
  return 0;
}
