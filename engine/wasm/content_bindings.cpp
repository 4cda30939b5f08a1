// Frames, pictures, sticky notes and starters as the page reaches them, and
// the page's answer to a picture decode that carries an alpha mask.
#include "wasm/content_bindings.h"

#include <emscripten/bind.h>

#include <memory>

#include "canvas/image.h"
#include "core/drawing_engine.h"
#include "wasm/wasm_platform.h"

namespace qs {

using emscripten::val;

// The ref is a snapshot holding no pointer to the element. Its index is looked up at the time of
// the call, so a ref kept across a change of the stacking order may name another element when the
// index is handed back.
val elementRef(const DrawingEngine& engine, const CanvasObject* o) {
  if (!o) return val::null();
  val ref = val::object();
  ref.set("index", engine.canvas.indexOf(o));
  ref.set("id", std::string(o->props.text(SceneProp::qsId)));
  ref.set("kind", std::string(o->props.text(SceneProp::qsKind)));
  return ref;
}

namespace {

// Turns a stacking index from the page into a borrowed pointer, which the canvas goes on owning.
// With three objects, 0 to 2 give an element, while -1 and 3 give null.
CanvasObject* topLevel(const DrawingEngine& engine, int index) {
  const auto& objects = engine.canvas.objects();
  if (index < 0 || static_cast<size_t>(index) >= objects.size()) return nullptr;
  return objects[static_cast<size_t>(index)].get();
}

// Keeps "not given" apart from 0: null, undefined or a string gives no value, while a real 0
// passes through as 0.
std::optional<double> numberOrNone(const val& v) {
  if (v.isNumber()) return v.as<double>();
  return std::nullopt;
}

// A missing key reads as undefined and so becomes 0. `v` itself must not be null or undefined,
// since reading a property of those throws in JavaScript.
double numberOr(const val& v, const char* key) {
  const val x = v[key];
  return x.isNumber() ? x.as<double>() : 0;
}

// The page's answer to a decodePicture request with the picture's alpha
// mask: `cells` a Uint8Array of columns x rows, 1 where visible; an empty
// one for an opaque picture.
void pictureMaskDecoded(int requestId, int handle, double width, double height, int columns, int rows, val cells) {
  std::shared_ptr<AlphaMask> mask;
  const unsigned n = cells.isUndefined() || cells.isNull() ? 0 : cells["length"].as<unsigned>();
  // The mask is built only when the cell count fits the grid, so 4 columns by 3 rows need exactly
  // 12 cells. Otherwise `mask` stays null.
  if (columns > 0 && rows > 0 && n == static_cast<unsigned>(columns) * static_cast<unsigned>(rows)) {
    mask = std::make_shared<AlphaMask>();
    mask->columns = columns;
    mask->rows = rows;
    mask->cells.resize(n);
    // The view lies directly over the vector's memory, so JavaScript's `set` copies the cells
    // straight into it. The resize has to come first, and the view is used at once because growth
    // of the WebAssembly memory would invalidate it.
    val(emscripten::typed_memory_view(n, mask->cells.data())).call<void>("set", cells);
  }
  // Runs with or without a mask, so the request gets its answer and the picture's size either way.
  pictureDecodedWithMask(requestId, handle, width, height, std::move(mask));
}

}  // namespace

void ContentApi::setFrameName(const std::string& name) { engine_->setFrameName(name); }

val ContentApi::selectedFrameOrder() const {
  const auto order = engine_->selectedFrameOrder();
  if (!order) return val::null();
  val out = val::object();
  out.set("index", order->index);
  out.set("total", order->total);
  return out;
}

void ContentApi::moveFrameOrder(const std::string& direction) { engine_->moveFrameOrder(direction); }

val ContentApi::framesInOrder() const {
  val out = val::array();
  // Each ref carries the frame's stacking index, which need not equal its position in this array.
  for (CanvasObject* f : engine_->framesInOrder()) out.call<void>("push", elementRef(*engine_, f));
  return out;
}

void ContentApi::addImages(val sources, val point, val done) {
  std::vector<MediaSource> list;
  const unsigned n = sources["length"].as<unsigned>();
  list.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    const val s = sources[i];
    MediaSource m;
    m.src = s["src"].isString() ? s["src"].as<std::string>() : std::string();
    m.name = s["name"].isString() ? s["name"].as<std::string>() : std::string();
    if (s["page"].isNumber()) m.page = s["page"].as<int>();
    list.push_back(std::move(m));
  }
  // A point that is null or undefined leaves `at` empty, which differs from the origin. A partial
  // one is filled with zeros: {x: 40} becomes (40, 0).
  std::optional<Point> at;
  if (point.isNull() == false && point.isUndefined() == false) at = Point{numberOr(point, "x"), numberOr(point, "y")};
  // The callback holds its own copy of `done`, so the page's function stays alive until the engine
  // answers. Its type is tested then, which lets the page pass null when it wants no answer.
  engine_->addImages(std::move(list), at, [done](const std::string& error, const std::vector<ObjectPtr>& pictures) {
    if (done.typeOf().as<std::string>() == "function") done(error, static_cast<int>(pictures.size()));
  });
}

void ContentApi::setImageBorder(const std::string& colour, double width) { engine_->setImageBorder(colour, width); }

val ContentApi::selectedImage() const { return elementRef(*engine_, engine_->selectedImage()); }

val ContentApi::imageDisplaySize() const {
  const auto size = engine_->imageDisplaySize();
  if (!size) return val::null();
  val out = val::object();
  out.set("w", size->w);
  out.set("h", size->h);
  return out;
}

val ContentApi::imageState() const {
  const Image* image = engine_->selectedImage();
  if (!image) return val::null();
  val out = val::object();
  // A stroke of a kind other than text is reported as an empty colour.
  out.set("colour", image->stroke.kind == Paint::Kind::Text ? image->stroke.text : std::string());
  // Without a stroke the width is given as 0, whatever `strokeWidth` still holds.
  out.set("width", image->stroke.isNull() ? 0.0 : image->strokeWidth);
  const Json* crop = image->props.get(SceneProp::qsCrop);
  // Sides missing from the stored crop are filled with 0, so {top: 10} reads as 10, 0, 0, 0. A
  // picture with no crop object gives null instead, which the page can tell from a crop of zeros.
  if (crop && crop->isObject()) {
    val c = val::object();
    for (const char* key : {"top", "right", "bottom", "left"}) {
      const Json* v = crop->find(key);
      c.set(key, v && v->isNumber() ? v->asNumber() : 0.0);
    }
    out.set("crop", c);
  } else {
    out.set("crop", val::null());
  }
  return out;
}

// A side that is not a number reaches the engine as absent, not as 0: (200, null) passes a width
// of 200 and no height.
void ContentApi::setImageSize(val w, val h) { engine_->setImageSize(numberOrNone(w), numberOrNone(h)); }

void ContentApi::cropImage(val crop) {
  engine_->cropImage({numberOr(crop, "top"), numberOr(crop, "right"), numberOr(crop, "bottom"), numberOr(crop, "left")});
}

// An index outside the canvas gives the empty text, the same answer as for a note with nothing in
// it.
std::string ContentApi::noteText(int index) const {
  const CanvasObject* note = topLevel(*engine_, index);
  return note ? engine_->noteText(*note) : std::string();
}

// Unlike noteText, this and recolorNote pass the null of an index outside the canvas on to the
// engine.
void ContentApi::updateNoteText(int index, const std::string& text) {
  engine_->updateNoteText(topLevel(*engine_, index), text);
}

void ContentApi::recolorNote(int index, const std::string& colour) { engine_->recolorNote(topLevel(*engine_, index), colour); }

void ContentApi::insertStarter(const std::string& id, val noteColour) {
  std::optional<std::string> colour;
  // Only a string counts as a colour, and even an empty one is passed on as given.
  if (noteColour.isString()) colour = noteColour.as<std::string>();
  engine_->insertStarter(id, colour);
}

}  // namespace qs

EMSCRIPTEN_BINDINGS(qscontent) {
  using namespace emscripten;
  function("pictureMaskDecoded", &qs::pictureMaskDecoded);
  // No constructor is registered, so the page cannot create this object itself and has to get it
  // from the engine.
  class_<qs::ContentApi>("ContentApi")
      .function("setFrameName", &qs::ContentApi::setFrameName)
      .function("selectedFrameOrder", &qs::ContentApi::selectedFrameOrder)
      .function("moveFrameOrder", &qs::ContentApi::moveFrameOrder)
      .function("framesInOrder", &qs::ContentApi::framesInOrder)
      .function("addImages", &qs::ContentApi::addImages)
      .function("setImageBorder", &qs::ContentApi::setImageBorder)
      .function("selectedImage", &qs::ContentApi::selectedImage)
      .function("imageDisplaySize", &qs::ContentApi::imageDisplaySize)
      .function("imageState", &qs::ContentApi::imageState)
      .function("setImageSize", &qs::ContentApi::setImageSize)
      .function("cropImage", &qs::ContentApi::cropImage)
      .function("noteText", &qs::ContentApi::noteText)
      .function("updateNoteText", &qs::ContentApi::updateNoteText)
      .function("recolorNote", &qs::ContentApi::recolorNote)
      .function("insertStarter", &qs::ContentApi::insertStarter);
}
