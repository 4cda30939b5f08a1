// Pictures: decoded in the page, added in rows of three, with a border,
// resizing and cropping. The decoded picture of a data URL is shared by
// every element that shows it: undo steps, copies and loads never decode
// or hold it twice.
#include <algorithm>
#include <cmath>

#include "canvas/image.h"
#include "content/media.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

// Limits the displayed size in scene units; a larger picture is scaled down and keeps its natural
// width and height.
constexpr double kLongestSide = 1000;
constexpr double kGap = 32;
constexpr size_t kPerRow = 3;

// A batch of pictures being decoded.
struct PendingBatch {
  std::vector<MediaSource> sources;
  // Runs parallel to sources: slot i belongs to source i, whatever order the decodes end in.
  std::vector<std::shared_ptr<PictureRef>> pictures;
  // Sources still without an answer, failed ones included; the batch ends when this reaches zero.
  size_t remaining = 0;
  bool failed = false;
  // The scene's revision when the batch began, compared at the end to notice that the scene was
  // replaced meanwhile.
  int revision = 0;
  // Top-left corner of the whole block; without it the block is centred in the view.
  std::optional<Point> point;
  ImagesDone done;
};

// Calling an empty std::function throws, so a caller who passes no callback is skipped here.
void report(const ImagesDone& done, const std::string& error, const std::vector<ObjectPtr>& pictures = {}) {
  if (done) done(error, pictures);
}

}  // namespace

// Works in two stages. Each source is first answered, at once or by a later decode, into a shared
// batch; the last answer then runs finish, which lays out and adds all the pictures together.
// Nothing reaches the canvas before that, so a batch is added whole or not at all.
void DrawingEngine::addImages(std::vector<MediaSource> sources, std::optional<Point> point, ImagesDone done) {
  if (viewOnly || sources.empty()) {
    report(done, "");
    return;
  }
  auto batch = std::make_shared<PendingBatch>();
  batch->revision = sceneRevision;
  batch->point = point;
  batch->done = std::move(done);
  batch->pictures.resize(sources.size());
  batch->remaining = sources.size();
  // The move comes last because the sizes above are read from the same vector.
  batch->sources = std::move(sources);
  // Decodes may answer after the engine is gone. The callbacks hold this weak pointer and test it
  // before they touch the engine or the platform pointer.
  const std::weak_ptr<bool> alive = alive_;
  Platform* platform = platform_.get();

  auto finish = [this, batch, alive]() {
    if (alive.expired() || disposed_) return;
    // One bad source fails the whole batch, but only after every source has answered.
    if (batch->failed) {
      batch->pictures.clear();  // releases what was decoded
      report(batch->done, std::string(kImageDecodeError));
      return;
    }
    // A changed scene or a switch to read-only drops the batch quietly: no pictures and an empty
    // error.
    if (sceneRevision != batch->revision || viewOnly) {
      batch->pictures.clear();
      report(batch->done, "");
      return;
    }
    cancelTransient();
    std::vector<std::shared_ptr<Image>> images;
    images.reserve(batch->sources.size());
    for (size_t i = 0; i < batch->sources.size(); ++i) {
      auto image = std::make_shared<Image>();
      const Picture& p = batch->pictures[i]->picture();
      image->picture = batch->pictures[i];
      image->src = std::move(batch->sources[i].src);
      image->originX = OriginX::Left;
      image->originY = OriginY::Top;
      image->width = p.width;
      image->height = p.height;
      image->stroke = Paint::null();
      image->strokeWidth = 0;
      image->fill = Paint::null();
      const double longest = std::max(std::max(1.0, p.width), std::max(1.0, p.height));
      // A 4000 x 3000 picture gets the factor 0.25 and shows at 1000 x 750. Smaller pictures are
      // not enlarged, and the floor of 1 keeps the longest side above zero.
      const double factor = longest > kLongestSide ? kLongestSide / longest : 1;
      image->scaleX = factor;
      image->scaleY = factor;
      Json media = Json::object();
      media.set("name", Json(batch->sources[i].name));
      if (batch->sources[i].page) media.set("page", Json(static_cast<double>(*batch->sources[i].page)));
      image->props.set(SceneProp::qsMedia, std::move(media));
      images.push_back(std::move(image));
    }
    // Rows of three: each row as wide as its pictures and gaps, as tall as
    // its tallest picture.
    std::vector<double> rowHeights;
    double blockW = 0;
    // Measures before placing, since centring needs the block's full size. Four pictures of 100 x
    // 50 make rows 364 and 100 wide, so the block is 364 wide and 50 + 32 + 50 = 132 tall.
    for (size_t start = 0; start < images.size(); start += kPerRow) {
      double rowW = 0, rowH = 0;
      for (size_t i = start; i < std::min(images.size(), start + kPerRow); ++i) {
        rowW += images[i]->width * images[i]->scaleX + (i > start ? kGap : 0);
        rowH = std::max(rowH, images[i]->height * images[i]->scaleY);
      }
      blockW = std::max(blockW, rowW);
      rowHeights.push_back(rowH);
    }
    double blockH = 0;
    for (size_t r = 0; r < rowHeights.size(); ++r) blockH += rowHeights[r] + (r ? kGap : 0);
    Point origin;
    if (batch->point) {
      origin = *batch->point;
    } else {
      const Point centre = canvas.sceneFromLocal({canvas.width() / 2, canvas.height() / 2});
      origin = {centre.x - blockW / 2, centre.y - blockH / 2};
    }
    double x = origin.x, y = origin.y;
    std::vector<ObjectPtr> added;
    for (size_t i = 0; i < images.size(); ++i) {
      if (i > 0 && i % kPerRow == 0) {
        x = origin.x;
        // At i = 3 the second row starts, below the height of row 0 plus the gap.
        y += rowHeights[i / kPerRow - 1] + kGap;
      }
      images[i]->left = x;
      images[i]->top = y;
      x += images[i]->width * images[i]->scaleX + kGap;
      tag(*images[i], "image");
      canvas.add(images[i]);
      added.push_back(images[i]);
    }
    setTool(ToolId::Select);
    selectObjects(added);
    canvas.requestRender();
    // A single commit after the loop makes the whole batch one step.
    commit();
    report(batch->done, "", added);
  };

  // The count already covers all sources, so an answer given at once inside this loop cannot end
  // the batch early.
  for (size_t i = 0; i < batch->sources.size(); ++i) {
    const std::string& src = batch->sources[i].src;
    auto answer = [batch, i, finish, platform, alive](std::optional<Picture> p) {
      if (alive.expired()) return;
      if (!p) {
        batch->failed = true;
      } else if (auto held = platform->sharedPicture(batch->sources[i].src)) {
        batch->pictures[i] = std::move(held);
        PictureRef release(platform, *p);
      } else {
        batch->pictures[i] = std::make_shared<PictureRef>(platform, *p);
        platform->keepShared(batch->sources[i].src, batch->pictures[i]);
      }
      if (--batch->remaining == 0) finish();
    };
    // Counts as a failed answer instead of returning, so the remaining sources are still counted
    // down to the end.
    if (!isPictureDataUrl(src)) {
      answer(std::nullopt);
    } else if (auto held = platform->sharedPicture(src)) {
      batch->pictures[i] = std::move(held);
      if (--batch->remaining == 0) finish();
    } else {
      platform->decodePicture(src, answer);
    }
  }
}

Image* DrawingEngine::selectedImage() const {
  const auto selection = getSelection();
  if (selection.size() != 1 || selection.front()->type() != ObjectType::Image) return nullptr;
  return static_cast<Image*>(selection.front().get());
}

std::optional<DisplaySize> DrawingEngine::imageDisplaySize() const {
  const Image* image = selectedImage();
  if (!image) return std::nullopt;
  // Rounds to the nearest whole unit, halves upwards: 333 at scale 0.5 is 166.5 and gives 167. A
  // scale of 0 is read as 1.
  auto shown = [](double side, double s) { return std::floor(side * (s == 0 ? 1 : s) + 0.5); };
  return DisplaySize{shown(image->width, image->scaleX), shown(image->height, image->scaleY)};
}

void DrawingEngine::setImageBorder(const std::string& colour, double width) {
  if (viewOnly) return;
  // The finite check comes first because clamp would let NaN through. A width of 0 removes the
  // border by setting a null stroke.
  const double w = std::isfinite(width) ? std::clamp(width, 0.0, 24.0) : 0.0;
  for (const auto& o : getSelection()) {
    if (o->type() != ObjectType::Image) continue;
    // The picture stays where it is: the border grows about its edge.
    const Point centre = o->centerPoint();
    o->stroke = w > 0 ? Paint::colour(colour) : Paint::null();
    o->strokeWidth = w;
    o->strokeUniform = true;
    o->paintFirst = PaintFirst::Fill;
    o->setCenterPoint(centre);
  }
  updateConnectors();
  canvas.requestRender();
  commit();
}

void DrawingEngine::setImageSize(std::optional<double> w, std::optional<double> h) {
  Image* image = selectedImage();
  // Either side at zero would make the divisions below meaningless.
  if (!image || image->width == 0 || image->height == 0) return;
  const Box before = image->boundingBox();
  // Resizing changes only the scale: a 400-wide picture asked to be 200 gets 0.5. The sides are
  // independent, so giving just one changes the proportions.
  if (w && std::isfinite(*w) && *w > 0) image->scaleX = *w / image->width;
  if (h && std::isfinite(*h) && *h > 0) image->scaleY = *h / image->height;
  const Box after = image->boundingBox();
  // Shifts the picture by however far its bounding box's corner moved, so the box keeps its
  // top-left.
  image->left += before.left - after.left;
  image->top += before.top - after.top;
  canvas.requestRender();
  commit();
}

void DrawingEngine::cropImage(const CropFractions& crop) {
  Image* image = selectedImage();
  if (!image) return;
  double naturalW = image->width + image->cropX, naturalH = image->height + image->cropY;
  // Measuring from the decoded picture makes a new crop replace the last one instead of cutting
  // further into what it left visible.
  if (image->picture && image->picture->picture().width > 0 && image->picture->picture().height > 0) {
    naturalW = image->picture->picture().width;
    naturalH = image->picture->picture().height;
  }
  // With at most 0.45 off each edge, opposite crops take no more than 0.9, so a tenth of each side
  // remains.
  auto clamp = [](double f) { return std::isfinite(f) ? std::clamp(f, 0.0, 0.45) : 0.0; };
  const CropFractions c{clamp(crop.top), clamp(crop.right), clamp(crop.bottom), clamp(crop.left)};
  // The top-left corner (the origin) stays where it is.
  const Point corner = image->sceneMatrix().apply({-image->width / 2, -image->height / 2});
  // For a natural width of 1000 with left 0.1 and right 0.2, cropX is 100 and the width 700. The
  // scale is untouched, so the picture also shows smaller.
  image->cropX = naturalW * c.left;
  image->cropY = naturalH * c.top;
  image->width = naturalW * (1 - c.left - c.right);
  image->height = naturalH * (1 - c.top - c.bottom);
  // The corner must be worked out again with the new size, since it is measured from the picture's
  // centre; the difference is then taken back.
  const Point moved = image->sceneMatrix().apply({-image->width / 2, -image->height / 2});
  image->left += corner.x - moved.x;
  image->top += corner.y - moved.y;
  // Records the clamped fractions, not the ones passed in, so the record matches the crop applied.
  Json record = Json::object();
  record.set("top", Json(c.top));
  record.set("right", Json(c.right));
  record.set("bottom", Json(c.bottom));
  record.set("left", Json(c.left));
  image->props.set(SceneProp::qsCrop, std::move(record));
  canvas.requestRender();
  commit();
}

}  // namespace qs
