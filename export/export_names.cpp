/*
 * Works out the area an export covers, the frames and their order, the names of the files and
 * whether a picture size is allowed. Areas are built by feeding two opposite corners of each
 * element's box to a BoundsBuilder and padding the result. Names are cleaned one at a time by
 * safeFileComponent, and uniqueNames can then tell a whole list of them apart. The functions share
 * no state and report their outcome through the return value alone.
 */
#include "export/export_names.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "export/svg_writer.h"

namespace qs {

Box drawingBounds(const std::vector<ObjectPtr>& objects, double canvasWidth, double canvasHeight) {
  BoundsBuilder b;
  for (const auto& o : objects) {
    if (!isExportable(*o)) continue;
    const Box box = o->boundingBox();
    // One infinite or NaN box would spoil the bounds of the whole drawing, so such an element is
    // left out of them.
    if (!std::isfinite(box.left) || !std::isfinite(box.top) || !std::isfinite(box.width) || !std::isfinite(box.height)) continue;
    b.add({box.left, box.top});
    b.add({box.right(), box.bottom()});
  }
  if (b.empty()) return {0, 0, canvasWidth, canvasHeight};
  const Box box = b.box();
  // The size grows by twice the margin because the origin has moved by one margin already.
  return {box.left - 24, box.top - 24, box.width + 48, box.height + 48};
}

std::optional<Box> selectionBounds(const std::vector<const CanvasObject*>& selected) {
  BoundsBuilder b;
  // The elements are taken as given, without the isExportable test of drawingBounds.
  for (const CanvasObject* o : selected) {
    const Box box = o->boundingBox();
    b.add({box.left, box.top});
    b.add({box.right(), box.bottom()});
  }
  if (b.empty()) return std::nullopt;
  const Box box = b.box();
  return Box{box.left - 12, box.top - 12, box.width + 24, box.height + 24};
}

std::vector<FrameEntry> listFrames(const std::vector<ObjectPtr>& objects) {
  std::vector<FrameEntry> out;
  for (const auto& o : objects) {
    if (o->props.text(SceneProp::qsKind) != "frame") continue;
    FrameEntry e;
    // A borrowed pointer, valid only as long as the object list keeps the element.
    e.obj = o.get();
    const std::string_view name = o->props.text(SceneProp::qsFrameName);
    e.name = name.empty() ? "Frame" : std::string(name);
    const Json* index = o->props.get(SceneProp::qsFrameIndex);
    // A missing, non-numeric or non-finite index counts as 0. A NaN must not reach the sort below,
    // whose comparison needs a consistent order.
    e.index = index && index->isNumber() && std::isfinite(index->asNumber()) ? index->asNumber() : 0;
    e.bounds = o->boundingBox();
    out.push_back(std::move(e));
  }
  std::stable_sort(out.begin(), out.end(), [](const FrameEntry& a, const FrameEntry& b) { return a.index < b.index; });
  return out;
}

namespace {

// Bytes of a multi-byte UTF-8 character match none of these ranges, so such a character is
// replaced as a whole run.
bool keptCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-' || c == ' ';
}

// Folds ASCII letters only, independent of the locale; other letters keep their case.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Names Windows keeps for devices, whatever ending follows.
bool reservedName(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kReserved = {
      "con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
      "com8", "com9", "lpt1", "lpt2", "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9",
  };
  // Only the part before the first dot counts, so "lpt1.txt" is caught as "lpt1".
  std::string stem = lower(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  return std::find(kReserved.begin(), kReserved.end(), stem) != kReserved.end();
}

std::string trimEnds(std::string s) {
  auto edge = [](char c) { return c == ' ' || c == '.'; };
  size_t a = 0, b = s.size();
  while (a < b && edge(s[a])) ++a;
  while (b > a && edge(s[b - 1])) --b;
  return s.substr(a, b - a);
}

}  // namespace

std::string safeFileComponent(std::string_view text, std::string_view fallback) {
  std::string out;
  bool inRun = false;
  for (char c : text) {
    if (keptCharacter(c)) {
      out += c;
      inRun = false;
    } else if (!inRun) {
      out += '_';
      inRun = true;
    }
  }
  // Trimming comes before the cut so that leading blanks do not use up the length. The cut can
  // leave a blank or dot at the new end, hence the second trim.
  out = trimEnds(std::move(out));
  if (out.size() > kMaxNameBytes) out = trimEnds(out.substr(0, kMaxNameBytes));
  // The fallback goes through the same cleaning. The recursion ends because "file" survives it
  // unchanged.
  if (out.empty()) out = trimEnds(safeFileComponent(fallback, "file"));
  if (out.empty()) out = "file";
  if (reservedName(out)) out = "_" + out;
  return out;
}

std::string frameFileName(std::string_view base, std::string_view frameName) {
  std::string name(base);
  name += '-';
  name += frameName;
  // The ending is added after the cut, so a long name cannot lose it. The dash survives the
  // cleaning, so two empty names give "-.png".
  return safeFileComponent(name, "Quilora Sketch-Frame") + ".png";
}

std::vector<std::string> uniqueNames(const std::vector<std::string>& names) {
  // `taken` holds every name of the input and `used` those given out so far. For "a.png", "A.png",
  // "a (2).png" the second becomes "A (3).png", since "(2)" belongs to a later entry.
  std::unordered_set<std::string> taken;
  for (const auto& n : names) taken.insert(lower(n));
  std::unordered_set<std::string> used;
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const auto& n : names) {
    std::string candidate = n;
    if (used.count(lower(candidate))) {
      // A dot at the very start is not an ending, so a repeated ".png" becomes ".png (2)".
      const size_t dot = n.rfind('.');
      const std::string stem = dot == std::string::npos || dot == 0 ? n : n.substr(0, dot);
      const std::string ending = dot == std::string::npos || dot == 0 ? std::string() : n.substr(dot);
      for (size_t k = 2;; ++k) {
        candidate = stem + " (" + std::to_string(k) + ")" + ending;
        // Not a name a later entry brings in plainly either.
        if (!used.count(lower(candidate)) && !taken.count(lower(candidate))) break;
      }
    }
    used.insert(lower(candidate));
    out.push_back(std::move(candidate));
  }
  return out;
}

std::string rasterSizeProblem(double width, double height) {
  // Written as negated comparisons so that NaN, which fails every comparison, is refused here.
  if (!(width >= 1) || !(height >= 1)) return std::string(kRasterTooSmall);
  if (width > kMaxRasterSide || height > kMaxRasterSide ||
      width * height > kMaxRasterPixels) {
    return std::string(kRasterTooLarge);
  }
  return {};
}

}  // namespace qs
