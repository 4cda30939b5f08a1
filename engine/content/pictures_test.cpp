/*
 * Drives the engine's picture features through its public calls, from insertion to borders,
 * sizing, cropping, hit testing and release. Sources are built in memory as PNG data URLs whose
 * header carries the wanted size. A test hands them to addImages, then compares the resulting
 * objects, the selection or the fixture platform's lists of decoded and released pictures with
 * worked numbers. The add helper suits decoding that finishes inside the call; the test that
 * defers decoding registers its own callback and flushes by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/image.h"
#include "core/test_engine.h"

namespace qs {
namespace {

using testing_support::EngineFixture;

// Packs three bytes into 24 bits and emits them as four 6-bit digits. The PNG start 0x89 'P' 'N'
// is 0x89504e, which splits into 34, 21, 1, 14 and gives "iVBO". Empty input gives an empty
// string.
std::string base64(const std::string& bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap round for strings shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Without the uint8_t casts, a byte such as 0x89 could be a negative char and its sign bits
    // would spill over the other two bytes.
    const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += abc[(n >> k) & 63];
  }
  // One byte left over: its 8 bits need two digits, the second padded with four zero bits, and
  // "==" fills the group to four characters.
  if (i + 1 == bytes.size()) {
    const uint32_t n = uint8_t(bytes[i]) << 16;
    out += abc[(n >> 18) & 63];
    out += abc[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    // Two bytes left over: 16 bits fill three digits, so the loop stops at shift 6 and a single
    // "=" stands for the fourth.
    const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    for (int k = 18; k >= 6; k -= 6) out += abc[(n >> k) & 63];
    out += "=";
  }
  return out;
}

// The data URL of a PNG header of w x h; `salt` makes the data differ.
std::string png(uint32_t w, uint32_t h, int salt = 0) {
  std::string b("\x89PNG\r\n\x1a\n", 8);
  // The explicit length keeps the leading zero bytes; a plain C string would end at the first one.
  // 0x0d is 13, the length of the IHDR body.
  b += std::string("\0\0\0\x0d", 4) + "IHDR";
  for (uint32_t v : {w, h}) {
    // PNG sizes are big-endian, so the highest byte goes first: 600 becomes 00 00 02 58.
    for (int k = 24; k >= 0; k -= 8) b += static_cast<char>((v >> k) & 0xff);
  }
  // Five zero bytes complete the 13-byte body after the two 4-byte sizes. The salt follows the
  // body, so it changes the URL without changing the size in the header.
  b += std::string(5, '\0') + std::to_string(salt);
  return "data:image/png;base64," + base64(b);
}

// What the addImages callback reported. The call count lets a test tell "reported once with
// nothing" from "never reported".
struct Added {
  std::string error;
  std::vector<ObjectPtr> pictures;
  int calls = 0;
};

// The result is copied when addImages returns, so it holds the outcome only if the callback has
// already run. The shared pointer keeps the target alive should the callback run later.
Added add(EngineFixture& f, std::vector<MediaSource> sources, std::optional<Point> point = std::nullopt) {
  auto out = std::make_shared<Added>();
  f.engine->addImages(std::move(sources), point, [out](const std::string& e, const std::vector<ObjectPtr>& p) {
    out->error = e;
    out->pictures = p;
    ++out->calls;
  });
  return *out;
}

// The cast is unchecked, so the object must really be an Image.
Image& image(const ObjectPtr& o) { return static_cast<Image&>(*o); }

// The longer side is limited to 1000 and smaller pictures keep scale 1. The gap is 32: the second
// picture starts at 1000 + 32 = 1032, the third at 1032 + 300 + 32 = 1364.
TEST(Pictures, BatchesOfMixedSizesAreScaledAndLaidInRows) {
  EngineFixture f;
  // The view's centre is the scene point (500, 400).
  const Added a = add(f, {{png(2400, 1200), "wide.png", {}},
                          {png(300, 500), "small.png", {}},
                          {png(800, 1600, 1), "tall.png", {}},
                          {png(100, 100, 2), "tiny.png", {}}});
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(a.pictures.size(), 4u);
  struct Expect {
    double scale, left, top;
  };
  // Row 1: 1000 x 500, 300 x 500, 500 x 1000 -> 1864 wide, 1000 tall; row 2:
  // 100 x 100. Block 1864 x 1132, its top-left at (500 - 932, 400 - 566).
  const Expect expect[] = {{1000.0 / 2400, -432, -166},
                           {1, -432 + 1032, -166},
                           {1000.0 / 1600, -432 + 1364, -166},
                           {1, -432, -166 + 1032}};
  for (size_t i = 0; i < 4; ++i) {
    const Image& p = image(a.pictures[i]);
    EXPECT_NEAR(p.scaleX, expect[i].scale, 1e-12) << i;
    EXPECT_EQ(p.scaleX, p.scaleY) << i;
    EXPECT_NEAR(p.left, expect[i].left, 1e-9) << i;
    EXPECT_NEAR(p.top, expect[i].top, 1e-9) << i;
    EXPECT_EQ(p.props.text(SceneProp::qsKind), "image");
    EXPECT_EQ(p.props.text(SceneProp::qsId).size(), 8u);
  }
  EXPECT_EQ(image(a.pictures[0]).props.get(SceneProp::qsMedia)->find("name")->asString(), "wide.png");
  EXPECT_EQ(f.engine->getSelection().size(), 4u);
  EXPECT_EQ(f.engine->tool(), ToolId::Select);
  EXPECT_EQ(f.engine->history.size(), 2u);  // one undo step
}

// With a point given, the picture's top-left corner lands there, instead of the batch being
// centred in the view.
TEST(Pictures, APointPlacesTheFirstPictureAndPagesAreKept) {
  EngineFixture f;
  const Added a = add(f, {{png(600, 400), "doc.pdf", 3}}, Point{10, 20});
  ASSERT_EQ(a.pictures.size(), 1u);
  EXPECT_EQ(image(a.pictures[0]).left, 10);
  EXPECT_EQ(image(a.pictures[0]).top, 20);
  EXPECT_EQ(image(a.pictures[0]).props.get(SceneProp::qsMedia)->find("page")->asNumber(), 3);
}

// A failed source reports an error, while a batch overtaken by a scene change or read-only mode
// reports an empty one. In both cases the callback runs exactly once and nothing is added.
TEST(Pictures, OneBadSourceFailsTheBatchAndLateBatchesAreDropped) {
  struct Case {
    const char* name;
    std::vector<std::string> sources;
    bool switchScene;
    bool viewOnly;
    std::string error;
  };
  const Case cases[] = {
      {"damaged", {png(10, 10), "data:image/png;base64,AAAA"}, false, false, std::string(kImageDecodeError)},
      {"not a picture", {"https://example.invalid/a.png"}, false, false, std::string(kImageDecodeError)},
      {"scene switched", {png(10, 10)}, true, false, ""},
      {"read-only meanwhile", {png(10, 10)}, false, true, ""},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    // Deferral opens a gap between the request and its completion, in which the scene or mode can
    // change before flushPictures.
    f.platform->deferDecoding = true;
    auto out = std::make_shared<Added>();
    std::vector<MediaSource> sources;
    for (const auto& s : c.sources) sources.push_back({s, "x.png", {}});
    f.engine->addImages(sources, std::nullopt, [out](const std::string& e, const std::vector<ObjectPtr>& p) {
      out->error = e;
      out->pictures = p;
      ++out->calls;
    });
    if (c.switchScene) f.engine->clearScene();
    if (c.viewOnly) f.engine->setViewOnly(true);
    f.platform->flushPictures();
    EXPECT_EQ(out->calls, 1) << c.name;
    EXPECT_EQ(out->error, c.error) << c.name;
    EXPECT_TRUE(out->pictures.empty()) << c.name;
    EXPECT_EQ(f.engine->count(), 0) << c.name;
  }
  // Every picture the failed batch decoded is released.
  EngineFixture f;
  add(f, {{png(10, 10), "a.png", {}}, {"data:image/png;base64,AAAA", "b.png", {}}});
  // Only the good source was decoded, so one release is expected.
  EXPECT_EQ(f.platform->released.size(), 1u);
}

// Widths are held to 0 to 24, so 30 shows as 24 and -3 as 0, and a width of 0 also removes the
// stroke. The selected rectangle must keep its own stroke.
TEST(Pictures, BorderIsClampedUniformAndOnlyOnPictures) {
  EngineFixture f;
  const Added a = add(f, {{png(100, 100), "a.png", {}}, {png(50, 50, 1), "b.png", {}}});
  auto rect = f.addRect(0, 0, 10, 10);
  std::vector<ObjectPtr> all = a.pictures;
  all.push_back(rect);
  f.engine->selectObjects(all);
  const std::string rectStroke = rect->stroke.text;
  const struct {
    double width, shown;
    bool stroked;
  } cases[] = {{30, 24, true}, {6, 6, true}, {0, 0, false}, {-3, 0, false}};
  for (const auto& c : cases) {
    f.engine->setImageBorder("#b4a1ed", c.width);
    for (const auto& p : a.pictures) {
      EXPECT_EQ(p->strokeWidth, c.shown) << c.width;
      EXPECT_EQ(!p->stroke.isNull(), c.stroked) << c.width;
      EXPECT_TRUE(p->strokeUniform);
    }
    EXPECT_EQ(rect->stroke.text, rectStroke);
    EXPECT_EQ(rect->strokeWidth, 3);
  }
  // The picture itself never moves: the border lies on its edge.
  const Image& p = image(a.pictures[0]);
  // The last case left no border, so this corner is the reference for the 16-wide border set next.
  const Point corner = p.sceneMatrix().apply({-p.width / 2, -p.height / 2});
  f.engine->setImageBorder("#b4a1ed", 16);
  const Point after = p.sceneMatrix().apply({-p.width / 2, -p.height / 2});
  EXPECT_NEAR(after.x, corner.x, 1e-9);
  EXPECT_NEAR(after.y, corner.y, 1e-9);
}

TEST(Pictures, DisplaySizeWithAndWithoutTheAspect) {
  EngineFixture f;
  const Added a = add(f, {{png(600, 400), "a.png", {}}}, Point{0, 0});
  auto& p = image(a.pictures[0]);
  // Works without an explicit selection because insertion leaves the new picture selected.
  EXPECT_EQ(f.engine->imageDisplaySize(), (DisplaySize{600, 400}));
  // One side alone stretches the picture; the box's top-left stays.
  f.engine->setImageSize(300, std::nullopt);
  EXPECT_EQ(f.engine->imageDisplaySize(), (DisplaySize{300, 400}));
  EXPECT_NEAR(p.boundingBox().left, 0, 1e-9);
  EXPECT_NEAR(p.boundingBox().top, 0, 1e-9);
  // Both sides (as the aspect lock passes them), and non-positive values
  // that change nothing.
  f.engine->setImageSize(150, 100);
  EXPECT_EQ(f.engine->imageDisplaySize(), (DisplaySize{150, 100}));
  f.engine->setImageSize(0, -5);
  EXPECT_EQ(f.engine->imageDisplaySize(), (DisplaySize{150, 100}));
  // Halves round up.
  f.engine->setImageSize(150.5, 100.4);
  EXPECT_EQ(f.engine->imageDisplaySize(), (DisplaySize{151, 100}));
  // A rotated picture keeps the top-left of its upright box.
  p.angle = 30;
  // Measured after the angle is set, since turning the picture changes its upright box.
  const Box before = p.boundingBox();
  f.engine->setImageSize(400, 50);
  EXPECT_NEAR(p.boundingBox().left, before.left, 1e-9);
  EXPECT_NEAR(p.boundingBox().top, before.top, 1e-9);
  // Nothing without exactly one picture.
  f.engine->selectObjects({});
  EXPECT_FALSE(f.engine->imageDisplaySize());
  EXPECT_EQ(f.engine->selectedImage(), nullptr);
}

// The fractions run top, right, bottom, left. In the second case the width is 1000 * (1 - 0.2 -
// 0.25) = 550 and cropX is 0.25 * 1000 = 250. The 0.45 limit leaves at least a tenth of each side.
TEST(Pictures, CropIsAbsoluteAndLimited) {
  EngineFixture f;
  const Added a = add(f, {{png(1000, 800), "a.png", {}}}, Point{50, 60});
  auto& p = image(a.pictures[0]);
  struct Case {
    CropFractions crop;
    double cropX, cropY, width, height;
  };
  const Case cases[] = {
      {{0.5, 0, 0, 0}, 0, 360, 1000, 440},          // top clamped to 0.45
      {{0.1, 0.2, 0.3, 0.25}, 250, 80, 550, 480},   // from the natural size, not the last crop
      {{-1, 0.9, 0, 0}, 0, 0, 550, 800},            // negative to 0, large to 0.45
      {{0, 0, 0, 0}, 0, 0, 1000, 800},              // all four 0: the whole picture
  };
  for (const Case& c : cases) {
    f.engine->cropImage(c.crop);
    EXPECT_NEAR(p.cropX, c.cropX, 1e-9);
    EXPECT_NEAR(p.cropY, c.cropY, 1e-9);
    EXPECT_NEAR(p.width, c.width, 1e-9);
    EXPECT_NEAR(p.height, c.height, 1e-9);
    EXPECT_NEAR(p.boundingBox().left, 50, 1e-9);
    EXPECT_NEAR(p.boundingBox().top, 60, 1e-9);
  }
  // Even a crop of four zeros leaves a record on the picture.
  const Json* record = p.props.get(SceneProp::qsCrop);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->find("top")->asNumber(), 0);
}

TEST(Pictures, TransparentAreasAreClickedThrough) {
  EngineFixture f;
  auto below = f.addRect(0, 0, 200, 100, "#ff0000");
  // Visible on the left half only.
  auto mask = std::make_shared<AlphaMask>();
  // Two cells across a 200-wide picture make each 100 wide, so x = 50 falls in the visible cell
  // and x = 160 in the empty one.
  mask->columns = 2;
  mask->rows = 1;
  mask->cells = {1, 0};
  f.platform->decodedMask = mask;
  const Added a = add(f, {{png(200, 100), "a.png", {}}}, Point{0, 0});
  f.platform->decodedMask = nullptr;
  // The different salt gives a new URL; the same one could share the earlier decode together with
  // its mask.
  const Added b = add(f, {{png(200, 100, 1), "b.png", {}}}, Point{0, 300});
  f.engine->setTool("select");
  auto local = [&](Point p) { return f.engine->canvas.localFromScene(p); };
  EXPECT_EQ(f.engine->canvas.findTarget(local({50, 50})), a.pictures[0].get());
  EXPECT_EQ(f.engine->canvas.findTarget(local({160, 50})), below.get());
  // Without a mask, the whole box.
  EXPECT_EQ(f.engine->canvas.findTarget(local({160, 350})), b.pictures[0].get());
  // A border paints over the transparent half's edge.
  f.engine->selectObjects({a.pictures[0]});
  f.engine->setImageBorder("#b4a1ed", 8);
  // x = 199 is in the empty cell, one unit inside the right edge, so the border alone makes this a
  // hit.
  EXPECT_EQ(f.engine->canvas.findTarget(local({199, 50})), a.pictures[0].get());
}

TEST(Pictures, DecodedPicturesAreSharedAcrossUndoStepsAndCopies) {
  EngineFixture f;
  const std::string src = png(4000, 3000);
  add(f, {{src, "photo.jpg", {}}});
  ASSERT_EQ(f.platform->decodedUrls.size(), 1u);
  // Edits and undo steps rebuild the element; the decode is not repeated
  // and the picture stays held.
  for (int i = 0; i < 5; ++i) {
    f.addRect(10 * i, 0, 5, 5);
    f.engine->commit();
  }
  f.engine->undo();
  f.engine->undo();
  f.engine->redo();
  EXPECT_EQ(f.platform->decodedUrls.size(), 1u);
  EXPECT_TRUE(f.platform->released.empty());
  // The same picture inserted again shares the decode too.
  add(f, {{src, "again.jpg", {}}});
  EXPECT_EQ(f.platform->decodedUrls.size(), 1u);
  const auto& objects = f.engine->canvas.objects();
  const Image* first = nullptr;
  for (const auto& o : objects) {
    if (o->type() != ObjectType::Image) continue;
    const auto& p = static_cast<const Image&>(*o);
    if (!first) first = &p;
    // Comparing the handles shows that the elements share one decoded picture, not equal copies.
    EXPECT_EQ(p.picture, first->picture);
  }
  // Gone with the last element that shows it.
  f.engine->clearScene();
  // Undo steps can still bring the picture back, so release is checked once both scene and history
  // are empty. Two elements showed it, yet it is released once.
  f.engine->history.clear();
  EXPECT_EQ(f.platform->released.size(), 1u);
}

}  // namespace
}  // namespace qs
