// A platform for native tests: deterministic clocks and random bytes, a
// fixed-advance text measure, code-point graphemes (combining marks join
// the character before them), and picture decoding that recognises the
// leading bytes of the picture formats. Decoding answers at once, or when
// flushPictures() runs once deferred decoding is set.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "canvas/display_list.h"
#include "platform/platform.h"

namespace qs {

class TestPlatform : public Platform {
 public:
  double now() override { return nowMs; }
  double monotonicMs() override { return monotonic; }
  void randomBytes(uint8_t* out, size_t count) override;
  // Each grapheme advances by advanceFactor x the font size.
  double measureText(const FontSpec& font, std::string_view text) override;
  std::vector<std::string> graphemes(std::string_view text) override;
  // The same clusters as graphemes(), counted in one call.
  std::vector<uint32_t> graphemeLengths(std::string_view text) override;
  // How many times graphemeLengths() and measureGraphemes() were called.
  int graphemeLengthCalls = 0;
  int measureCalls = 0;
  std::vector<double> measureGraphemes(const FontSpec& font, const std::vector<std::string_view>& graphemes) override;
  void decodePicture(const std::string& dataUrl, std::function<void(std::optional<Picture>)> done) override;
  void releasePicture(int handle) override { released.push_back(handle); }
  void requestRender() override { ++renderRequests; }
  void setCursor(const std::string& c) override { cursor = c; }
  HostRect hostRect() override { return host; }
  double devicePixelRatio() override { return dpr; }
  void showSnapHint(bool visible, double x, double y, const std::string& label) override {
    snapHintShown = visible;
    snapHintAt = {x, y};
    snapHintLabel = label;
  }
  void paintGrid(const DisplayList& list) override;
  // Records the picture asked for; the data URL names its size.
  std::string rasterizePng(const DisplayList& list, int width, int height) override;
  struct Raster {
    int width = 0, height = 0;
    std::vector<double> ops;
    std::vector<std::string> strings;
  };
  // With the parts of a list joined before its rest.
  std::vector<Raster> rasters;
  // Whether lists are taken in parts; the parts held of lists not finished
  // (by the list's number), how many were taken and the largest.
  bool takeRasterParts = false;
  bool takesRasterParts() const override { return takeRasterParts; }
  void rasterizePart(const DisplayList& list) override;
  void dropRasterParts(const DisplayList& list) override { heldParts.erase(list.partsId()); }
  std::map<double, std::vector<double>> heldParts;
  int partsTaken = 0;
  size_t largestPart = 0;

  // Answers every deferred decode; returns how many there were.
  size_t flushPictures();

  HostRect host{0, 0, 1000, 800};
  double dpr = 1;
  std::string cursor;
  bool snapHintShown = false;
  Point snapHintAt;
  std::string snapHintLabel;
  std::vector<double> gridOps;
  std::vector<std::string> gridStrings;
  int gridPaints = 0;
  double nowMs = 1700000000000;
  double monotonic = 0;
  double advanceFactor = 0.5;
  bool deferDecoding = false;
  // The alpha mask every decoded picture reports (none: opaque).
  std::shared_ptr<const AlphaMask> decodedMask;
  int renderRequests = 0;
  uint32_t randomState = 0x9E3779B9u;
  std::vector<int> released;
  std::vector<std::string> decodedUrls;

 private:
  std::vector<std::function<void()>> deferred_;
  int nextHandle_ = 1;
};

// Decodes standard base64; nothing for malformed text.
std::optional<std::string> decodeBase64(std::string_view text);

}  // namespace qs
