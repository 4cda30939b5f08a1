#include "canvas/image.h"

#include "canvas/display_list.h"

namespace qs {

void Image::writeLeadKeys(JsonWriter& w) const {
  w.field("cropX", cropX);
  w.field("cropY", cropY);
}

void Image::writeTrailKeys(JsonWriter& w) const {
  if (src) w.field("src", *src);
  w.key("crossOrigin");
  if (crossOrigin.empty()) {
    w.null();
  } else {
    w.string(crossOrigin);
  }
  w.key("filters");
  w.beginArray();
  w.endArray();
}

bool Image::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  if (key == "cropX") return ctx.number(key, value, cropX), true;
  if (key == "cropY") return ctx.number(key, value, cropY), true;
  if (key == "src") {
    src.reset();
    std::string s;
    if (ctx.text(key, value, s)) src = std::move(s);
    return true;
  }
  if (key == "crossOrigin") {
    crossOrigin.clear();
    ctx.text(key, value, crossOrigin);
    return true;
  }
  // No filter is ever applied; the list is written empty.
  if (key == "filters") return true;
  return false;
}

void Image::finishRevive(ReviveContext& ctx) {
  // Only picture data URLs are decoded; any other address shows nothing
  // and is never fetched, but stays in the record.
  if (!src || !isPictureDataUrl(*src) || !ctx.platform()) return;
  auto self = std::static_pointer_cast<Image>(shared_from_this());
  Platform* platform = ctx.platform();
  ctx.pictures.push_back({*src, [self, platform](std::optional<Picture> p) {
                            if (p) {
                              self->picture = std::make_shared<PictureRef>(platform, *p);
                            } else {
                              self->failed_ = true;
                            }
                          }});
}

void Image::renderOwn(DisplayList& out) const {
  if (!picture || width <= 0 || height <= 0) return;
  out.drawPicture(picture->picture().handle, cropX, cropY, width, height, -width / 2, -height / 2, width, height);
}

}  // namespace qs
