// The platform of the page, reached through the JavaScript object the page
// hands the engine.
#pragma once

#include <emscripten/val.h>

#include "canvas/display_list.h"
#include "platform/platform.h"

namespace qs {

class WasmPlatform : public Platform {
 public:
  explicit WasmPlatform(emscripten::val js);

  double now() override;
  double monotonicMs() override;
  void randomBytes(uint8_t* out, size_t count) override;
  double measureText(const FontSpec& font, std::string_view text) override;
  std::vector<std::string> graphemes(std::string_view text) override;
  std::vector<uint32_t> graphemeLengths(std::string_view text) override;
  std::vector<double> measureGraphemes(const FontSpec& font, const std::vector<std::string_view>& graphemes) override;
  void decodePicture(const std::string& dataUrl, std::function<void(std::optional<Picture>)> done) override;
  void releasePicture(int handle) override;
  void requestRender() override;
  void setCursor(const std::string& cursor) override;
  HostRect hostRect() override;
  double devicePixelRatio() override;
  void showSnapHint(bool visible, double x, double y, const std::string& label) override;
  void paintGrid(const DisplayList& list) override;
  std::string rasterizePng(const DisplayList& list, int width, int height) override;
  bool takesRasterParts() const override { return hasRasterPart_; }
  void rasterizePart(const DisplayList& list) override;
  void dropRasterParts(const DisplayList& list) override;

 private:
  bool has(const char* method) const;
  emscripten::val js_;
  // Which of the optional methods the page's object has.
  bool hasCursor_, hasHost_, hasRatio_, hasSnapHint_, hasGrid_, hasRender_, hasRaster_;
  bool hasGraphemeLengths_, hasMeasureGraphemes_, hasRasterPart_;
};

// A typed-array view of a display list's numbers and an array of its
// strings, for the page to replay at once.
emscripten::val opsView(const DisplayList& list);
emscripten::val stringsArray(const DisplayList& list);

// The page's answer to a decodePicture request; a negative handle means the
// data is no picture.
void pictureDecoded(int requestId, int handle, double width, double height);
// The same answer with the picture's alpha mask (nothing: opaque).
void pictureDecodedWithMask(int requestId, int handle, double width, double height,
                            std::shared_ptr<const AlphaMask> mask);

}  // namespace qs
