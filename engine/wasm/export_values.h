// Values the exports' entry points take from the page and give back:
// bytes, boxes, print settings and lists of texts.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/geometry.h"
#include "export/paper.h"

namespace qs {

using emscripten::val;

// The bytes of a Uint8Array, copied in one step.
inline std::string bytesFrom(const val& array) {
  const unsigned n = array["length"].as<unsigned>();
  std::string out(n, '\0');
  if (n) val(emscripten::typed_memory_view(n, reinterpret_cast<uint8_t*>(out.data()))).call<void>("set", array);
  return out;
}

// A new Uint8Array holding the bytes.
inline val bytesTo(const std::string& bytes) {
  return val::global("Uint8Array")
      .new_(val(emscripten::typed_memory_view(bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()))));
}

inline val boxVal(const Box& b) {
  val out = val::object();
  out.set("left", b.left);
  out.set("top", b.top);
  out.set("width", b.width);
  out.set("height", b.height);
  return out;
}

inline Box boxFrom(const val& v) {
  return {v["left"].as<double>(), v["top"].as<double>(), v["width"].as<double>(), v["height"].as<double>()};
}

inline PrintSettings settingsFrom(const val& v) {
  PrintSettings s;
  if (v.isUndefined() || v.isNull()) return s;
  auto text = [&](const char* key, std::string& out) {
    if (v[key].typeOf().as<std::string>() == "string") out = v[key].as<std::string>();
  };
  auto number = [&](const char* key, double& out) {
    if (v[key].typeOf().as<std::string>() == "number") out = v[key].as<double>();
  };
  text("size", s.size);
  text("orientation", s.orientation);
  number("margin", s.margin);
  number("dpi", s.dpi);
  text("background", s.background);
  return s;
}

inline val stringArray(const std::vector<std::string>& items) {
  val out = val::array();
  for (const auto& s : items) out.call<void>("push", s);
  return out;
}

}  // namespace qs
