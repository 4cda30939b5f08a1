// The platform of the page, reached through the JavaScript object the page
// hands the engine.
#pragma once

#include <emscripten/val.h>

#include "platform/platform.h"

namespace qs {

class WasmPlatform : public Platform {
 public:
  explicit WasmPlatform(emscripten::val js) : js_(std::move(js)) {}

  double now() override;
  double monotonicMs() override;
  void randomBytes(uint8_t* out, size_t count) override;
  double measureText(const FontSpec& font, std::string_view text) override;
  std::vector<std::string> graphemes(std::string_view text) override;
  void decodePicture(const std::string& dataUrl, std::function<void(std::optional<Picture>)> done) override;
  void releasePicture(int handle) override;
  void requestRender() override;

 private:
  emscripten::val js_;
};

// The page's answer to a decodePicture request; a negative handle means the
// data is no picture.
void pictureDecoded(int requestId, int handle, double width, double height);

}  // namespace qs
