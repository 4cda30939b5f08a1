// The exports' writers as the exports' worker reaches them: the PNG
// resolution chunk, the SVG and DXF of a drawing, the frames with their
// archive names, the PDF of page pictures and the parts of a presentation.
// They are built into a module of their own (qsexport), loaded with the
// first export; the paper geometry the page needs at once is in
// paper_bindings.cpp. The worker rasterises, compresses and hands back.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "document/scene_json.h"
#include "common/colour.h"
#include "export/dxf_writer.h"
#include "export/export_names.h"
#include "export/paper.h"
#include "export/pdf_writer.h"
#include "export/png_resolution.h"
#include "export/pptx_writer.h"
#include "export/region_picture.h"
#include "export/svg_writer.h"
#include "wasm/export_values.h"
#include "wasm/wasm_platform.h"

namespace qs {

namespace {

using emscripten::val;

// --- pictures and files ---

// The PNG with the pHYs chunk of `dpi`, or null for bytes that are no PNG.
val setPngDpiOf(val png, double dpi) {
  const auto out = setPngDpi(bytesFrom(png), dpi);
  return out ? bytesTo(*out) : val::null();
}

// pages: [{width, height, image: {width, height, components, colour,
// alpha (or null), deflated}}] -> {bytes (Uint8Array or null), error}.
val imagePdf(val pages, double nowMs) {
  std::vector<PdfPage> list;
  const unsigned n = pages["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) {
    const val p = pages[i];
    const val im = p["image"];
    PdfPage page;
    page.width = p["width"].as<double>();
    page.height = p["height"].as<double>();
    page.image.width = im["width"].as<int>();
    page.image.height = im["height"].as<int>();
    page.image.components = im["components"].isUndefined() ? 3 : im["components"].as<int>();
    page.image.colour = bytesFrom(im["colour"]);
    if (!im["alpha"].isNull() && !im["alpha"].isUndefined()) page.image.alpha = bytesFrom(im["alpha"]);
    page.image.deflated = im["deflated"].isUndefined() ? true : im["deflated"].as<bool>();
    list.push_back(std::move(page));
  }
  PdfResult r = buildImagePdf(list, nowMs);
  val out = val::object();
  out.set("bytes", r.error.empty() ? bytesTo(r.bytes) : val::null());
  out.set("error", r.error);
  return out;
}

// slides: [{frameWidth, frameHeight, name}] -> [{path, text}].
val presentationParts(val slides, const std::string& background, double nowMs) {
  std::vector<PptxSlide> list;
  const unsigned n = slides["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) {
    const val s = slides[i];
    list.push_back({s["frameWidth"].as<double>(), s["frameHeight"].as<double>(), s["name"].as<std::string>()});
  }
  val out = val::array();
  for (const PptxPart& p : pptxParts(list, background, nowMs)) {
    val part = val::object();
    part.set("path", p.path);
    part.set("text", p.text);
    out.call<void>("push", part);
  }
  return out;
}

std::string mediaPath(unsigned index) { return pptxMediaPath(index); }

val uniqueNamesOf(val names) {
  std::vector<std::string> list;
  const unsigned n = names["length"].as<unsigned>();
  for (unsigned i = 0; i < n; ++i) list.push_back(names[i].as<std::string>());
  return stringArray(uniqueNames(list));
}

std::string frameFileNameOf(const std::string& base, const std::string& frame) { return frameFileName(base, frame); }
std::string safeComponentOf(const std::string& text, const std::string& fallback) { return safeFileComponent(text, fallback); }
std::string printableColourOf(const std::string& text) { return printableColour(text); }
std::string fontFileNameOf(const std::string& family) { return fontFileName(family); }

val fontFamiliesOf(const std::string& svg) { return stringArray(svgFontFamilies(svg)); }

// A drawing read for export: the page hands it the SceneJSON of the active
// scene (pictures are decoded through the page's platform) and asks for
// the files.
class ExportScene {
 public:
  explicit ExportScene(val platform) : platform_(std::make_shared<WasmPlatform>(std::move(platform))) {}

  // `done` gets the empty text once read, else the reason.
  void load(const std::string& text, val done) {
    auto self = alive_;
    reviveSceneText(text, platform_.get(), [this, self, done](ReviveResult r) {
      if (*self && r.ok) objects_ = std::move(r.objects);
      done(r.ok ? std::string() : r.error);
    });
  }

  // The same from the text in UTF-8 (a Uint8Array), which spares the page
  // making a JavaScript string of a large drawing only to have it encoded
  // again.
  void loadBytes(val bytes, val done) { load(bytesFrom(bytes), std::move(done)); }

  ~ExportScene() { *alive_ = false; }

  val drawingBoundsOf(double canvasWidth, double canvasHeight) const {
    return boxVal(drawingBounds(objects_, canvasWidth, canvasHeight));
  }

  // {text, fontInsertAt, fontFamilies, error}
  val svg(val rect, const std::string& paperColour, double scale, bool withoutFrames) const {
    SvgOptions options{boxFrom(rect), paperColour, scale, withoutFrames};
    SvgResult r = sceneSvg(objects_, options);
    val out = val::object();
    out.set("text", r.text);
    out.set("fontInsertAt", static_cast<double>(r.fontInsertAt));
    out.set("fontFamilies", stringArray(r.fontFamilies));
    out.set("error", r.error);
    return out;
  }

  // {text, exported, skipped, error}
  val dxf() const {
    DxfResult r = buildDxf(objects_);
    val out = val::object();
    out.set("text", r.text);
    out.set("exported", r.exported);
    out.set("skipped", r.skipped);
    out.set("error", r.error);
    return out;
  }

  // [{name, index, left, top, width, height, entryName}] in slide order;
  // entryName is the frame's unique name in the frames archive.
  val frames(const std::string& baseName) const {
    const auto list = listFrames(objects_);
    std::vector<std::string> names;
    for (const auto& f : list) names.push_back(frameFileName(baseName, f.name));
    names = uniqueNames(names);
    val out = val::array();
    for (size_t i = 0; i < list.size(); ++i) {
      val f = boxVal(list[i].bounds);
      f.set("name", list[i].name);
      f.set("index", list[i].index);
      f.set("entryName", names[i]);
      out.call<void>("push", f);
    }
    return out;
  }

  int count() const { return static_cast<int>(objects_.size()); }

  // The box around the top-level elements of these ids, grown by 12; null
  // when none of them is in the drawing.
  val selectionBoundsOf(val ids) const {
    std::vector<std::string> wanted;
    const unsigned n = ids["length"].as<unsigned>();
    for (unsigned i = 0; i < n; ++i) wanted.push_back(ids[i].as<std::string>());
    std::vector<const CanvasObject*> picked;
    for (const ObjectPtr& o : objects_) {
      const std::string_view id = o->props.text(SceneProp::qsId);
      if (!id.empty() && std::find(wanted.begin(), wanted.end(), id) != wanted.end()) picked.push_back(o.get());
    }
    const auto box = selectionBounds(picked);
    return box ? boxVal(*box) : val::null();
  }

  // The region's picture as a display list: {ops (a view into the
  // engine's memory, valid until the next call), strings, width, height}.
  // Picture handles are those of the platform the scene was read with.
  val region(val rect, double multiplier, const std::string& background, bool withoutFrames, double canvasWidth,
             double canvasHeight) {
    RegionPicture picture = regionPicture(objects_, {boxFrom(rect), multiplier, background, withoutFrames, canvasWidth, canvasHeight});
    list_ = std::move(picture.list);
    val out = val::object();
    out.set("ops", opsView(list_));
    out.set("strings", stringsArray(list_));
    out.set("width", picture.width);
    out.set("height", picture.height);
    return out;
  }

 private:
  DisplayList list_;
  std::shared_ptr<WasmPlatform> platform_;
  std::vector<ObjectPtr> objects_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

}  // namespace qs

EMSCRIPTEN_BINDINGS(qsexport) {
  using namespace emscripten;
  function("exportSetPngDpi", &qs::setPngDpiOf);
  function("exportImagePdf", &qs::imagePdf);
  function("exportPptxParts", &qs::presentationParts);
  function("exportPptxMediaPath", &qs::mediaPath);
  function("exportFrameFileName", &qs::frameFileNameOf);
  function("exportSafeFileComponent", &qs::safeComponentOf);
  function("exportUniqueNames", &qs::uniqueNamesOf);
  function("exportRasterSizeProblem", &qs::rasterSizeProblem);
  function("exportPrintableColour", &qs::printableColourOf);
  function("exportSvgFontFamilies", &qs::fontFamiliesOf);
  function("exportFontFileName", &qs::fontFileNameOf);
  class_<qs::ExportScene>("ExportScene")
      .constructor<emscripten::val>()
      .function("load", &qs::ExportScene::load)
      .function("loadBytes", &qs::ExportScene::loadBytes)
      .function("drawingBounds", &qs::ExportScene::drawingBoundsOf)
      .function("svg", &qs::ExportScene::svg)
      .function("dxf", &qs::ExportScene::dxf)
      .function("frames", &qs::ExportScene::frames)
      .function("count", &qs::ExportScene::count)
      .function("selectionBounds", &qs::ExportScene::selectionBoundsOf)
      .function("region", &qs::ExportScene::region);
}
