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

void WasmPlatform::requestRender() { js_.call<void>("requestRender"); }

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
