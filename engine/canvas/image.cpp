#include "canvas/image.h"

#include "canvas/display_list.h"
#include "canvas/record_fields.h"
#include "canvas/rect.h"

namespace qs {

namespace {

const RecordFields<Image>& imageFields() {
  static const RecordFields<Image> fields{
      numberField<Image, &Image::cropX>("cropX"),
      numberField<Image, &Image::cropY>("cropY"),
      {"src",
       [](JsonWriter& w, std::string_view k, const Image& o) {
         if (o.src) w.field(k, *o.src);
       },
       [](Image& o, std::string_view k, Json& v, ReviveContext& ctx) {
         o.src.reset();
         std::string s;
         if (ctx.text(k, v, s)) o.src = std::move(s);
       },
       true},
      {"crossOrigin",
       [](JsonWriter& w, std::string_view k, const Image& o) {
         w.key(k);
         if (o.crossOrigin.empty()) {
           w.null();
         } else {
           w.string(o.crossOrigin);
         }
       },
       [](Image& o, std::string_view k, Json& v, ReviveContext& ctx) {
         o.crossOrigin.clear();
         ctx.text(k, v, o.crossOrigin);
       },
       true},
      // No filter is ever applied; the list is written empty.
      {"filters",
       [](JsonWriter& w, std::string_view k, const Image&) {
         w.key(k);
         w.beginArray();
         w.endArray();
       },
       nullptr, true},
  };
  return fields;
}

}  // namespace

void Image::writeLeadKeys(JsonWriter& w) const { imageFields().write(w, *this); }

void Image::writeTrailKeys(JsonWriter& w) const { imageFields().write(w, *this, true); }

bool Image::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) { return imageFields().read(*this, key, value, ctx); }

void Image::finishRevive(ReviveContext& ctx) {
  // Only picture data URLs are decoded; any other address shows nothing
  // and is never fetched, but stays in the record.
  if (!src || !isPictureDataUrl(*src) || !ctx.platform()) return;
  Platform* platform = ctx.platform();
  // A picture already decoded for the same data (the element before an
  // undo step, a copy, a second load) is shared, not decoded again.
  if (auto held = platform->sharedPicture(*src)) {
    picture = std::move(held);
    return;
  }
  auto self = std::static_pointer_cast<Image>(shared_from_this());
  ctx.pictures.push_back({*src, [self, platform](std::optional<Picture> p) {
                            if (!p) {
                              self->failed_ = true;
                              return;
                            }
                            auto decoded = std::make_shared<PictureRef>(platform, *p);
                            if (!self->src) return;
                            if (auto held = platform->sharedPicture(*self->src)) {
                              self->picture = std::move(held);  // this decode is released
                            } else {
                              self->picture = decoded;
                              platform->keepShared(*self->src, decoded);
                            }
                          }});
}

void Image::renderOwn(DisplayList& out) const {
  if (!picture || width <= 0 || height <= 0) return;
  out.drawPicture(picture->picture().handle, cropX, cropY, width, height, -width / 2, -height / 2, width, height);
  // The border lies on the picture's edge, over the picture.
  if (strokeWidth > 0 && stroke.paints()) {
    appendRoundedRect(out, width, height, 0, 0);
    emitStroke(out);
  }
}

}  // namespace qs
