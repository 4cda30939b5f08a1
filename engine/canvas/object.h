// The retained canvas's object model: the base of every drawn object, its
// paint, placement and flags, and the record keys each object class owns.
//
// Placement. An object's numbers place it in its parent plane (the scene
// for a top-level object, the group's own plane for a member):
//   box size    ((width + s) * scaleX, (height + s) * scaleY) for the stroke
//               width s, or (width * scaleX + s, height * scaleY + s) with
//               strokeUniform; with skew, the upright box around the skewed
//               corners;
//   centre      (left, top) moved by the origin fractions of the box size
//               (left/top -0.5, center 0, right/bottom +0.5), rotated by
//               `angle` about (left, top);
//   own matrix  T(centre) * R(angle) * S(scaleX, scaleY with flips) *
//               KX(skewX) * KY(skewY).
// A point of the object's own geometry, measured from the geometry's
// centre, lands on ownMatrix() applied to it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/constants.h"
#include "common/geometry.h"
#include "common/hasher.h"
#include "common/json.h"
#include "common/path_data.h"
#include "platform/platform.h"

namespace qs {

class DisplayList;
class JsonWriter;
class Group;

// Kept is no record type: it holds a record that could not be built
// (canvas/kept_record.h).
enum class ObjectType : uint8_t { Rect, Ellipse, Circle, Triangle, Line, Polyline, Polygon, Path, IText, Textbox, Group, Image, Kept };

// The record type name written for each object type ("" for Kept).
std::string_view typeName(ObjectType t);
// Reads a record type name: the written names, each in lower case, "i-text"
// for IText and "Text" (read as IText).
std::optional<ObjectType> typeFromName(std::string_view name);

enum class OriginX : uint8_t { Left, Center, Right };
enum class OriginY : uint8_t { Top, Center, Bottom };
enum class LineCap : uint8_t { Butt, Round, Square };
enum class LineJoin : uint8_t { Miter, Round, Bevel };
enum class FillRule : uint8_t { NonZero, EvenOdd };
enum class PaintFirst : uint8_t { Fill, Stroke };

// A hatch or other picture pattern used as a fill.
struct PatternFill {
  std::string source;  // PNG data URL of the tile
  std::string repeat = "repeat";
  std::string crossOrigin;
  double offsetX = 0;
  double offsetY = 0;
  Matrix patternTransform{0.5, 0, 0, 0.5, 0, 0};
  std::shared_ptr<PictureRef> tile;  // the decoded tile, once decoded
};

// What fills or strokes an object: nothing (null), a colour text (which may
// be empty or "transparent") or a pattern.
struct Paint {
  enum class Kind : uint8_t { Null, Text, Pattern };
  Kind kind = Kind::Null;
  std::string text;
  std::shared_ptr<PatternFill> pattern;

  static Paint null() { return {}; }
  static Paint colour(std::string c) { return {Kind::Text, std::move(c), nullptr}; }
  static Paint withPattern(std::shared_ptr<PatternFill> p) { return {Kind::Pattern, {}, std::move(p)}; }
  bool isNull() const { return kind == Kind::Null; }
  // True when drawing with this paint can put colour on the canvas.
  bool paints() const;
};

// The application's own properties of an object, in their writing order.
// Only the properties an object has take room (most have a few of the
// kinds), each in a place of its own: a value given by get() stays where
// it is while other properties are set or erased.
//
// The values an element's outline was made from (its sketch record, the
// shape it was sketched from, polygon and pencil points) can be put away
// as their packed text (pack()), which holds them in a fraction of the
// room their values take; get() reads one back when it is next asked for.
// They are read again only when the element is reshaped. pack() is for the
// moments no value given by get() is still held.
class AppProps {
 public:
  AppProps() = default;
  AppProps(const AppProps& other) { copyFrom(other); }
  AppProps& operator=(const AppProps& other) {
    if (this != &other) {
      AppProps copy(other);
      head_ = std::move(copy.head_);
      present_ = copy.present_;
      unpacked_ = copy.unpacked_;
    }
    return *this;
  }
  AppProps(AppProps&& other) noexcept
      : head_(std::move(other.head_)), present_(std::exchange(other.present_, 0)), unpacked_(std::exchange(other.unpacked_, false)) {}
  AppProps& operator=(AppProps&& other) noexcept {
    head_ = std::move(other.head_);
    present_ = std::exchange(other.present_, 0);
    unpacked_ = std::exchange(other.unpacked_, false);
    return *this;
  }

  bool has(SceneProp p) const { return find(p) != nullptr; }
  const Json* get(SceneProp p) const {
    const Node* n = find(p);
    return n ? &read(*n) : nullptr;
  }
  Json* get(SceneProp p) {
    Node* n = find(p);
    return n ? &read(*n) : nullptr;
  }
  // A copy of a property's value that leaves a value put away as it is:
  // for a look at a value that is not to be changed.
  std::optional<Json> copyOf(SceneProp p) const;
  void set(SceneProp p, Json v);
  void erase(SceneProp p);
  // The text value of a property, or the empty text.
  std::string_view text(SceneProp p) const;
  template <typename F>
  void forEach(F&& f) const {
    for (const Node* n = head_.get(); n; n = n->next.get()) f(n->prop, read(*n));
  }
  // Each property as it is held: its value, or, for one put away, no
  // value and its packed text.
  template <typename F>
  void forEachHeld(F&& f) const {
    for (const Node* n = head_.get(); n; n = n->next.get()) {
      if (n->packed) {
        f(n->prop, static_cast<const Json*>(nullptr), std::string_view(n->value.asString()));
      } else {
        f(n->prop, &n->value, std::string_view());
      }
    }
  }
  // Puts away each of those values that is a list or an object.
  void pack();
  // Whether any value is put away (for tests).
  bool anyPacked() const;

 private:
  struct Node {
    Node(SceneProp p, Json v) : prop(p), value(std::move(v)) {}
    std::unique_ptr<Node> next;
    SceneProp prop;
    // Whether `value` holds the packed text of the property's value.
    mutable bool packed = false;
    mutable Json value;
  };
  static_assert(kScenePropCount <= 32, "one bit for each property");
  static constexpr uint32_t bit(SceneProp p) { return uint32_t{1} << static_cast<unsigned>(p); }
  const Node* find(SceneProp p) const {
    // Most lookups ask for a property the object does not have: those
    // end here, without a walk along the list.
    if (!(present_ & bit(p))) return nullptr;
    for (const Node* n = head_.get(); n && n->prop <= p; n = n->next.get()) {
      if (n->prop == p) return n;
    }
    return nullptr;
  }
  Node* find(SceneProp p) { return const_cast<Node*>(static_cast<const AppProps*>(this)->find(p)); }
  // The node's value, read back first when it was put away.
  Json& read(const Node& n) const { return n.packed ? readBack(n) : n.value; }
  Json& readBack(const Node& n) const;
  void copyFrom(const AppProps& other);

  // In the order of the properties.
  std::unique_ptr<Node> head_;
  // One bit for each property the list holds.
  uint32_t present_ = 0;
  // Whether a value pack() puts away may be held as a value.
  mutable bool unpacked_ = false;
};

class CanvasObject;
using ObjectPtr = std::shared_ptr<CanvasObject>;

// One written element record: its text, kept packed (common/packed_text.h),
// the hash of the values it was written from, and the text's length in
// bytes and in UTF-16 code units.
struct RecordEntry {
  std::string packed;
  Hash128 hash;
  size_t bytes = 0;
  size_t utf16Units = 0;

  // Appends the record's text.
  void appendText(std::string& out) const;
  std::string text() const;
  // Whether the two records have the same text.
  bool sameText(const RecordEntry& other) const { return bytes == other.bytes && packed == other.packed; }
};

// Gathers what reading a record needs beyond the record itself.
class ReviveContext;

class CanvasObject : public std::enable_shared_from_this<CanvasObject> {
 public:
  virtual ~CanvasObject() = default;
  virtual ObjectType type() const = 0;

  // Common keys.
  OriginX originX = OriginX::Center;
  OriginY originY = OriginY::Center;
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  Paint fill = Paint::colour("rgb(0,0,0)");
  Paint stroke = Paint::null();
  // The width the outline is placed, drawn and hit with. A record's width
  // outside 0 to kMaxStrokeWidth is taken within that range here, and the
  // record's own value is kept in storedStrokeWidth to be written back for
  // as long as the width is the one it was read as.
  double strokeWidth = 1;
  std::optional<double> storedStrokeWidth;
  // The width written in `strokeWidth` of the record.
  double writtenStrokeWidth() const;
  std::optional<std::vector<double>> strokeDashArray;
  LineCap strokeLineCap = LineCap::Butt;
  double strokeDashOffset = 0;
  LineJoin strokeLineJoin = LineJoin::Miter;
  bool strokeUniform = false;
  double strokeMiterLimit = 4;
  double scaleX = 1;
  double scaleY = 1;
  double angle = 0;
  bool flipX = false;
  bool flipY = false;
  double opacity = 1;
  bool visible = true;
  std::string backgroundColor;
  FillRule fillRule = FillRule::NonZero;
  PaintFirst paintFirst = PaintFirst::Fill;
  std::string globalCompositeOperation = "source-over";
  double skewX = 0;
  double skewY = 0;

  // Flags that are never stored.
  bool selectable = true;
  bool evented = true;
  bool excludeFromExport = false;
  // A press drags it nowhere; it shows no scale or rotation handles.
  bool lockMovement = false;
  bool hasControls = true;

  AppProps props;
  // Keys a record held that belong to no format: kept while the object
  // lives, never written again.
  std::vector<std::pair<std::string, Json>> inertKeys;
  // The value `key` held in the record, or nullptr.
  const Json* inertKey(std::string_view key) const;
  // A part drawn for another element: it is never chosen or pressed.
  void makeInert() {
    selectable = false;
    evented = false;
  }

  // The group this object is a member of, or nullptr.
  Group* group() const { return group_; }

  // The record last written for this object; the scene writer reuses it
  // while the hash of the object's present state is the same.
  mutable std::shared_ptr<const struct RecordEntry> record;
  // Scene versions of the canvas the object is on (never stored): when it
  // was last said to have changed, and when `record` was last found to be
  // its record (InteractiveCanvas::elementChanged, recordCurrent).
  mutable uint64_t changeMark = 0;
  mutable uint64_t recordMark = 0;
  // The canvas whose list of top-level elements holds the object, and its
  // place there as last numbered (InteractiveCanvas::toldSince).
  mutable const void* listedOn = nullptr;
  mutable uint32_t listedAt = 0;

  // --- placement ---
  // Box size of the placement rule (stroke included).
  Point boxSize() const;
  // Centre in the parent plane.
  Point centerPoint() const;
  // Own matrix in the parent plane.
  Matrix ownMatrix() const;
  // Matrix to the scene, through every enclosing group.
  Matrix sceneMatrix() const;
  // Moves the object so that its centre lands on `c` in the parent plane.
  void setCenterPoint(Point c);
  // The axis-aligned box of the object's outer corners in the scene.
  Box boundingBox() const;

  // The point of the own geometry that lies on the object's centre (the
  // centre of the points' or the path's box for polylines, polygons and
  // paths; (0, 0) for the rest).
  virtual Point geometryCenter() const { return {0, 0}; }
  // What the object adds around its width and height in its outer size
  // (a text's box); nothing for most objects.
  virtual Point outerPad() const { return {0, 0}; }

  // --- drawing ---
  // Appends the object, with its transform, opacity and paint, to `out`.
  void render(DisplayList& out) const;

  // --- records ---
  // The lead and trailing keys of the record type.
  virtual void writeLeadKeys(JsonWriter& w) const { (void)w; }
  virtual void writeTrailKeys(JsonWriter& w) const { (void)w; }
  // Takes one own key of the record type; false when the key is not one.
  // The value may be moved from.
  virtual bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
    (void)key, (void)value, (void)ctx;
    return false;
  }
  // Runs after every key was taken: sizes from geometry, defaults that
  // depend on other keys, layout.
  virtual void finishRevive(ReviveContext& ctx) { (void)ctx; }

 protected:
  // Emits the own geometry, centred as geometryCenter() says, and paints it.
  virtual void renderOwn(DisplayList& out) const = 0;
  // The plain background: backgroundColor over the untransformed size.
  virtual void renderBackground(DisplayList& out) const;
  // Fills and strokes the current path in the order paintFirst gives.
  void paintPath(DisplayList& out) const;
  void emitFill(DisplayList& out) const;
  void emitStroke(DisplayList& out) const;

 private:
  friend class Group;
  Group* group_ = nullptr;
};

// Record-reading helpers shared by the object classes: each takes a value
// of the right JSON type and reports a mismatch to the context.
class ReviveContext {
 public:
  explicit ReviveContext(Platform* platform) : platform_(platform) {}
  Platform* platform() const { return platform_; }

  // A problem with the record being read that does not stop it.
  void note(std::string problem) { problems_.push_back(std::move(problem)); }
  // A problem that makes the record being read fail: it is left out.
  void failRecord(std::string reason) {
    recordFailed = true;
    note(std::move(reason));
  }
  bool recordFailed = false;
  const std::vector<std::string>& problems() const { return problems_; }
  std::vector<std::string> takeProblems() { return std::move(problems_); }

  bool number(std::string_view key, const Json& v, double& out);
  bool flag(std::string_view key, const Json& v, bool& out);
  bool text(std::string_view key, const Json& v, std::string& out);

  // Nesting of groups being read right now.
  int depth = 0;
  // Whether the record being read holds `width` and `height` keys.
  bool hadWidth = false;
  bool hadHeight = false;
  // Revives the member records of a group; set by the scene reader.
  // Gives nothing when the list fails as a whole.
  std::function<std::optional<std::vector<ObjectPtr>>(Json& records, ReviveContext& ctx)> reviveMembers;

  // The records the pictures read so far were made from, to keep a picture
  // whose data does not decode as the record it was.
  std::vector<std::pair<std::weak_ptr<const CanvasObject>, Json*>> pictureRecords;

  // Pictures to decode before the reading completes.
  struct PendingPicture {
    std::string url;
    std::function<void(std::optional<Picture>)> done;
  };
  std::vector<PendingPicture> pictures;

 private:
  Platform* platform_;
  std::vector<std::string> problems_;
};

}  // namespace qs
