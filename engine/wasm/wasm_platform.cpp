#include "wasm/wasm_platform.h"

#include <unordered_map>

namespace qs {

namespace {

struct PendingDecodes {
  int nextId = 1;
  std::unordered_map<int, std::function<void(std::optional<Picture>)>> waiting;
};

PendingDecodes& pending() {
  static PendingDecodes p;
  return p;
}

}  // namespace

WasmPlatform::WasmPlatform(emscripten::val js) : js_(std::move(js)) {
  hasCursor_ = has("setCursor");
  hasHost_ = has("hostRect");
  hasRatio_ = has("devicePixelRatio");
  hasSnapHint_ = has("showSnapHint");
  hasGrid_ = has("paintGrid");
  hasRender_ = has("requestRender");
  hasRaster_ = has("rasterizePng");
}

bool WasmPlatform::has(const char* method) const {
  return js_[method].typeOf().as<std::string>() == "function";
}

double WasmPlatform::now() { return js_.call<double>("now"); }

double WasmPlatform::monotonicMs() { return js_.call<double>("monotonicMs"); }

void WasmPlatform::randomBytes(uint8_t* out, size_t count) {
  emscripten::val bytes = js_.call<emscripten::val>("randomBytes", static_cast<unsigned>(count));
  for (size_t i = 0; i < count; ++i) out[i] = bytes[static_cast<unsigned>(i)].as<uint8_t>();
}

double WasmPlatform::measureText(const FontSpec& font, std::string_view text) {
  return js_.call<double>("measureText", font.css(), std::string(text));
}

std::vector<std::string> WasmPlatform::graphemes(std::string_view text) {
  emscripten::val list = js_.call<emscripten::val>("graphemes", std::string(text));
  const unsigned n = list["length"].as<unsigned>();
  std::vector<std::string> out;
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) out.push_back(list[i].as<std::string>());
  return out;
}

void WasmPlatform::decodePicture(const std::string& dataUrl, std::function<void(std::optional<Picture>)> done) {
  auto& p = pending();
  const int id = p.nextId++;
  p.waiting.emplace(id, std::move(done));
  js_.call<void>("decodePicture", id, dataUrl);
}

void WasmPlatform::releasePicture(int handle) { js_.call<void>("releasePicture", handle); }

void WasmPlatform::requestRender() {
  if (hasRender_) js_.call<void>("requestRender");
}

void WasmPlatform::setCursor(const std::string& cursor) {
  if (hasCursor_) js_.call<void>("setCursor", cursor);
}

Platform::HostRect WasmPlatform::hostRect() {
  if (!hasHost_) return {};
  emscripten::val r = js_.call<emscripten::val>("hostRect");
  return {r["left"].as<double>(), r["top"].as<double>(), r["width"].as<double>(), r["height"].as<double>()};
}

double WasmPlatform::devicePixelRatio() { return hasRatio_ ? js_.call<double>("devicePixelRatio") : 1; }

void WasmPlatform::showSnapHint(bool visible, double x, double y, const std::string& label) {
  if (hasSnapHint_) js_.call<void>("showSnapHint", visible, x, y, label);
}

void WasmPlatform::paintGrid(const DisplayList& list) {
  if (hasGrid_) js_.call<void>("paintGrid", opsView(list), stringsArray(list));
}

std::string WasmPlatform::rasterizePng(const DisplayList& list, int width, int height) {
  if (!hasRaster_) return "data:image/png;base64,";
  return js_.call<std::string>("rasterizePng", opsView(list), stringsArray(list), width, height);
}

emscripten::val opsView(const DisplayList& list) {
  return emscripten::val(emscripten::typed_memory_view(list.ops().size(), list.ops().data()));
}

emscripten::val stringsArray(const DisplayList& list) {
  emscripten::val out = emscripten::val::array();
  for (const auto& s : list.strings()) out.call<void>("push", s);
  return out;
}

void pictureDecoded(int requestId, int handle, double width, double height) {
  auto& p = pending();
  auto it = p.waiting.find(requestId);
  if (it == p.waiting.end()) return;
  auto done = std::move(it->second);
  p.waiting.erase(it);
  if (handle < 0) {
    done(std::nullopt);
  } else {
    done(Picture{handle, width, height});
  }
}

}  // namespace qs
