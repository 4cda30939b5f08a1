// Pictures: a decoded picture, cropped, in a box centred on (0, 0).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "canvas/object.h"

namespace qs {

class Image : public CanvasObject {
 public:
  Image() { strokeWidth = 0; }
  ObjectType type() const override { return ObjectType::Image; }

  // Top-left corner of the shown part, in pixels of the decoded picture;
  // width and height give the shown part's size in the same pixels.
  double cropX = 0;
  double cropY = 0;
  // The data URL of the picture as it was inserted; absent for a picture
  // that shows nothing.
  std::optional<std::string> src;
  std::string crossOrigin;  // written as null when empty
  // The decoded picture; nothing while undecoded or for an address that is
  // never decoded.
  std::shared_ptr<PictureRef> picture;

  void writeLeadKeys(JsonWriter& w) const override;
  void writeTrailKeys(JsonWriter& w) const override;
  bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) override;
  void finishRevive(ReviveContext& ctx) override;

  // Whether decoding the picture failed (the record is then left out).
  bool failed() const { return failed_; }

 protected:
  void renderOwn(DisplayList& out) const override;

 private:
  bool failed_ = false;
};

}  // namespace qs
