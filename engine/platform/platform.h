// The one narrow interface through which the engine reaches what only the
// page can give: clocks, random bytes, text measuring, grapheme splitting,
// picture decoding and render requests. The page implements it in the
// browser; tests use TestPlatform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qs {

// A font as the text code measures and draws it.
struct FontSpec {
  double size = 40;
  std::string family = "Times New Roman";
  std::string weight = "normal";
  std::string style = "normal";

  // The CSS font shorthand: style, weight, size in px, family.
  std::string css() const;
};

// Which parts of a decoded picture are visible: a grid of cells laid over
// the whole picture, row by row, a cell set where some pixel under it is
// not fully transparent. A picture without a mask is opaque throughout.
struct AlphaMask {
  int columns = 0;
  int rows = 0;
  std::vector<uint8_t> cells;
  // Whether any cell meeting the rectangle [x0, x1] x [y0, y1], in
  // fractions of the picture's width and height, is visible.
  bool anyVisible(double x0, double y0, double x1, double y1) const;
};

// A decoded picture held by the page; the engine refers to it by handle.
struct Picture {
  int handle = 0;
  double width = 0;
  double height = 0;
  std::shared_ptr<const AlphaMask> mask;
};

class PictureRef;

class Platform {
 public:
  Platform() : life_(std::make_shared<Platform*>(this)) {}
  virtual ~Platform() { *life_ = nullptr; }
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // A handle that reads nullptr once this platform is gone, for holders
  // that may outlive it.
  std::shared_ptr<Platform* const> life() const { return life_; }

  // Epoch milliseconds.
  virtual double now() = 0;
  // Monotonic milliseconds (pencil samples, double-click timing).
  virtual double monotonicMs() = 0;
  // Cryptographically random bytes.
  virtual void randomBytes(uint8_t* out, size_t count) = 0;

  // Advance width of `text` set in `font`, in the font's units (px).
  virtual double measureText(const FontSpec& font, std::string_view text) = 0;
  // The extended grapheme clusters of `text`, in order.
  virtual std::vector<std::string> graphemes(std::string_view text) = 0;

  // Text layout asks for whole texts at once, each of these one call to
  // the page however long the text: crossing into the page once per
  // grapheme makes large texts load far too slowly.
  //
  // The UTF-8 byte lengths of the extended grapheme clusters of `text`, in
  // order; they add up to the text's size. By default from graphemes().
  virtual std::vector<uint32_t> graphemeLengths(std::string_view text);
  // The advance of each grapheme set in `font`. By default measureText()
  // of each.
  virtual std::vector<double> measureGraphemes(const FontSpec& font, const std::vector<std::string_view>& graphemes);

  // The advances of graphemes in one font as measured so far: each font
  // and grapheme is measured once and kept.
  class GraphemeAdvances {
   public:
    GraphemeAdvances() { ascii_.fill(kUnknown); }
    // The advance of `g`, or a negative number when it is not measured.
    double find(std::string_view g) const;
    // Notes that `g` is to be measured; false when it is measured or noted
    // already. One look-up either way.
    bool ask(std::string_view g);

   private:
    friend class Platform;
    static constexpr double kUnknown = -1;
    static constexpr double kAsked = -2;
    void set(std::string_view g, double advance);
    std::array<double, 128> ascii_;  // single ASCII characters
    std::unordered_map<std::string, double> other_;
  };
  // The table of the font whose CSS form is `css`. Valid until the next
  // call.
  GraphemeAdvances& advancesOf(const std::string& css);
  // Measures the graphemes `asked` (from ask()) in one call to
  // measureGraphemes() and keeps their advances in `table`.
  void measureAsked(const FontSpec& font, GraphemeAdvances& table, const std::vector<std::string_view>& asked);

  // Decodes a picture data URL. `done` runs once, possibly later, with the
  // picture or with nothing when the data is no picture. Only data URLs
  // that pass isPictureDataUrl are ever handed over.
  virtual void decodePicture(const std::string& dataUrl, std::function<void(std::optional<Picture>)> done) = 0;
  // The engine no longer refers to this picture.
  virtual void releasePicture(int handle) { (void)handle; }

  // Decoded pictures are shared by every element showing the same data,
  // whatever undo step or load made the element: the picture decoded for
  // the data URL that is still held, or nothing. keepShared() records one.
  std::shared_ptr<PictureRef> sharedPicture(std::string_view dataUrl);
  void keepShared(std::string_view dataUrl, const std::shared_ptr<PictureRef>& picture);

  // Asks for a render at the next animation frame.
  virtual void requestRender() {}
  // The cursor the drawing area shows (a CSS cursor name).
  virtual void setCursor(const std::string& cursor) { (void)cursor; }

  // The host element's client width and height in CSS pixels, and its
  // position in the window's client coordinates.
  struct HostRect {
    double left = 0, top = 0, width = 0, height = 0;
  };
  virtual HostRect hostRect() { return {}; }
  // Device pixels per CSS pixel; 1 when the page reports none.
  virtual double devicePixelRatio() { return 1; }
  // Shows the snap hint at a point in CSS pixels from the host's top-left
  // corner with a label, or hides it.
  virtual void showSnapHint(bool visible, double x, double y, const std::string& label) {
    (void)visible, (void)x, (void)y, (void)label;
  }
  // Repaints the grid canvas with the display list the engine made (in
  // device pixels of the grid canvas).
  virtual void paintGrid(const class DisplayList& list) { (void)list; }
  // Draws a display list on a fresh transparent picture of width x height
  // pixels and gives its PNG data URL. The ops of a list that handed some
  // over already (DisplayList::handedOver) follow the ones handed over.
  virtual std::string rasterizePng(const class DisplayList& list, int width, int height) {
    (void)list, (void)width, (void)height;
    return "data:image/png;base64,";
  }
  // Whether the platform takes the ops of a picture's list in parts while
  // the list is being made (rasterizePart), so that the engine need not
  // hold a large picture's whole list.
  virtual bool takesRasterParts() const { return false; }
  // The ops of the list so far, for the picture rasterizePng makes of the
  // same list (DisplayList::partsId names it); dropRasterParts lets go of
  // the parts of a list that will not be finished.
  virtual void rasterizePart(const class DisplayList& list) { (void)list; }
  virtual void dropRasterParts(const class DisplayList& list) { (void)list; }

 private:
  std::shared_ptr<Platform*> life_;
  // Advances measured so far, by font.
  std::unordered_map<std::string, GraphemeAdvances> advances_;
  size_t advanceCount_ = 0;
  // Held pictures by a 128-bit digest of their data URL.
  struct SharedKey {
    uint64_t lo = 0, hi = 0;
    bool operator<(const SharedKey& o) const { return lo != o.lo ? lo < o.lo : hi < o.hi; }
  };
  static SharedKey sharedKey(std::string_view dataUrl);
  std::map<SharedKey, std::weak_ptr<PictureRef>> shared_;
};

// True for the data URLs of the picture formats the system takes in (PNG,
// JPEG, GIF, WebP, SVG, AVIF). Any other address is never decoded, so a
// stored drawing can never make the page fetch anything.
bool isPictureDataUrl(std::string_view url);

// A picture the engine holds; releases the page's picture when the last
// element that shows it goes.
class PictureRef {
 public:
  PictureRef(Platform* platform, Picture picture)
      : platform_(platform ? platform->life() : nullptr), picture_(picture) {}
  ~PictureRef() {
    if (platform_ && *platform_) (*platform_)->releasePicture(picture_.handle);
  }
  PictureRef(const PictureRef&) = delete;
  PictureRef& operator=(const PictureRef&) = delete;
  const Picture& picture() const { return picture_; }

 private:
  std::shared_ptr<Platform* const> platform_;
  Picture picture_;
};

}  // namespace qs
