// Line styles as dash arrays and back, and hatch fills: tiles drawn by the
// platform from the tile geometry, decoded once per hatch and colour.
#include <cmath>
#include <map>

#include "canvas/display_list.h"
#include "core/drawing_engine.h"
#include "ink/hatch_tiles.h"

namespace qs {

namespace {

// The larger of a and b, a when b is not a number.
double larger(double a, double b) { return b > a ? b : a; }

}  // namespace

// Each length grows with the width above a floor: at width 3 a dashed line gives {15, 10.5}, at
// width 1 the floors {14, 9}. Any other style, "solid" included, gives nothing.
std::optional<std::vector<double>> DrawingEngine::lineDash(const std::string& lineStyle, double width) {
  // A width that is not finite draws as the thinnest line.
  const double w = std::isfinite(width) ? width : 0;
  const double gap = larger(9, w * 3.5);
  const double dot = larger(0.1, w * 0.08);
  if (lineStyle == "dashed") return std::vector<double>{larger(14, w * 5), gap};
  if (lineStyle == "dotted") return std::vector<double>{dot, gap};
  if (lineStyle == "dotdash") return std::vector<double>{larger(16, w * 5), gap, dot, gap};
  return std::nullopt;
}

std::string DrawingEngine::lineStyleFromDash(const std::optional<std::vector<double>>& dash) {
  if (!dash || dash->empty()) return "solid";
  if (dash->size() > 2) return "dotdash";
  // A dot from lineDash is under 3% of its gap and a dash is longer than its gap, so a fifth parts
  // the two at any width.
  if (dash->size() == 2 && (*dash)[0] < 0.2 * (*dash)[1]) return "dotted";
  return "dashed";
}

// Keyed by hatch and colour. The scale is not part of the key because hatchFill rasterizes at 2
// throughout.
struct DrawingEngine::HatchTileCache {
  struct Entry {
    std::string source;
    std::shared_ptr<PictureRef> tile;
    // Keeps later patterns off the waiting list; the entry itself stays in the map, so the pair is
    // not tried again.
    bool failed = false;
    // Patterns handed out before the tile was decoded.
    std::vector<std::weak_ptr<PatternFill>> waiting;
  };
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Entry>> entries;
};

std::string DrawingEngine::hatchTile(const std::string& hatch, const std::string& colour, double pixelsPerUnit) {
  const HatchTileGeometry tile = hatchTileGeometry(hatch);
  const int side = hatchTilePixels(tile, pixelsPerUnit);
  DisplayList list;
  drawHatchTile(list, tile, colour, pixelsPerUnit);
  return platform_->rasterizePng(list, side, side);
}

std::string DrawingEngine::hatchPreview(const std::string& hatch, const std::string& colour) {
  if (hatch == "none" || hatch == "solid") return {};
  return hatchTile(hatch, colour, 3);
}

Paint DrawingEngine::hatchFill(const std::string& hatch, const std::string& colour) {
  if (hatch == "none") return Paint::colour("transparent");
  if (hatch == "solid") return Paint::colour(colour);
  if (!hatchTileCache) hatchTileCache = std::make_shared<HatchTileCache>();
  // A reference to the map's own value: the new entry is stored before decoding starts, so even a
  // callback that runs at once finds it through the weak pointer.
  std::shared_ptr<HatchTileCache::Entry>& slot = hatchTileCache->entries[{hatch, colour}];
  if (!slot) {
    slot = std::make_shared<HatchTileCache::Entry>();
    slot->source = hatchTile(hatch, colour, 2);
    if (!isPictureDataUrl(slot->source)) {
      slot->failed = true;
    } else {
      const std::weak_ptr<HatchTileCache::Entry> weak = slot;
      const std::weak_ptr<bool> alive = alive_;
      const auto life = platform_->life();
      platform_->decodePicture(slot->source, [this, weak, alive, life](std::optional<Picture> picture) {
        const auto entry = weak.lock();
        // The captured this is used only past this test. With no entry or engine left to own the
        // picture, its handle is released here, unless *life is null.
        if (!entry || alive.expired()) {
          if (picture && *life) (*life)->releasePicture(picture->handle);
          return;
        }
        if (!picture) {
          entry->failed = true;
          entry->waiting.clear();
          return;
        }
        entry->tile = std::make_shared<PictureRef>(*life, *picture);
        for (const auto& w : entry->waiting) {
          if (auto pattern = w.lock()) pattern->tile = entry->tile;
        }
        entry->waiting.clear();
        canvas.requestRender();
      });
    }
  }
  auto pattern = std::make_shared<PatternFill>();
  pattern->source = slot->source;
  pattern->repeat = "repeat";
  // Tiles are rasterized at 2 pixels per unit, so half scale brings a 96-pixel tile back to 48
  // units.
  pattern->patternTransform = {0.5, 0, 0, 0.5, 0, 0};
  pattern->tile = slot->tile;
  // Held weakly, so a pattern dropped before decoding ends is not kept alive by the cache and is
  // skipped in the callback.
  if (!pattern->tile && !slot->failed) slot->waiting.push_back(pattern);
  return Paint::withPattern(pattern);
}

}  // namespace qs
