// Ink drawn so that it reads on what lies under it, on every paper.
//
// Stored colours never change: the rule applies while a scene is drawn, on
// screen, in thumbnails and in every export and print, so files, undo and
// the property editor keep the colours as they were chosen.
//
// Neutral ink (common/colour.h) is drawn in the neutral ink of the surface
// it stands on: on a light surface pale neutral ink is drawn "#24242b", on
// a dark surface dark neutral ink is drawn "#f0f0f4". Every other colour,
// a red stroke or a yellow note, is drawn as stored.
//
// Ink is every stroke, every text's colour and each character's own, and
// the fills that draw ink: the caps of an arrow, a pencil stroke (an
// outline filled in its colour), the marks of a hatch. Other fills are the
// user's: a white shape stays white.
//
// A surface is the paper; for a text also its mask or its plain
// background, the sheet of the sticky note it is written on, or the
// opaque fill of the element it stands on. A mask, a note's sheet or a
// text's background in the colour of a paper of the other kind (the paper
// it was made on) is drawn in the colour of the paper under it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "canvas/object.h"

namespace qs {

class InkRule {
 public:
  // No rule: everything is drawn as stored.
  InkRule() = default;
  // The rule on a paper of this colour; none for an empty, transparent or
  // unreadable colour. A colour of the paper table is light or dark as
  // the table says; any other is light when dark ink reads better on it.
  static InkRule onPaper(std::string_view paperColour);

  bool on() const { return on_; }
  const std::string& paper() const { return paper_; }
  bool paperLight() const { return paperLight_; }

  // The colour `colour` is drawn in as ink on a light or a dark surface.
  std::string_view ink(std::string_view colour, bool lightSurface) const;
  // The colour a mask, a note's sheet or a text's background is drawn in.
  std::string_view surface(std::string_view colour) const;

  // Whether a colour, drawn as a surface, is light; nothing when it does
  // not cover what lies under it (no colour, or alpha below one half).
  static std::optional<bool> lightSurface(std::string_view colour, double opacity = 1);

 private:
  // Neutral kind of a colour text: 0 none, 1 pale, 2 dark; 3 a paper's
  // colour of the light kind, 4 of the dark kind (for surfaces).
  uint8_t kindOf(std::string_view colour) const;

  bool on_ = false;
  bool paperLight_ = false;
  std::string paper_;
  // The kinds of the colours met so far, for a list's many strokes of few
  // colours.
  mutable std::vector<std::pair<std::string, uint8_t>> kinds_;
};

// Whether an element's fill is ink (an arrow's cap, a pencil stroke).
bool fillIsInk(const CanvasObject& o);
// Whether an element is the sheet of a sticky note (its first member).
bool isNoteSheet(const CanvasObject& o);

// The surface an element makes for a text standing on it: its opaque
// solid fill (a shape's, or a sticky note's sheet as drawn), as light or
// dark; nothing for an element that makes none.
std::optional<bool> surfaceOfElement(const CanvasObject& o, const InkRule& rule);

// Whether an element is a text that stands on the elements under it.
bool standsOnSurface(const CanvasObject& o);

// What each top-level text of a scene stands on: the topmost element
// below it in the stacking order whose box holds the text's centre and
// that makes a surface.
class TextSurfaces {
 public:
  TextSurfaces(const std::vector<ObjectPtr>& objects, const InkRule& rule);
  // The surface under objects[index], or nothing (the paper).
  std::optional<bool> under(size_t index) const;

 private:
  struct Entry {
    size_t index;
    Box box;
    bool light;
  };
  void cellsOf(const Box& box, const std::function<void(int64_t)>& each) const;

  const std::vector<ObjectPtr>& objects_;
  double cell_ = 256;
  std::vector<Entry> entries_;
  std::unordered_map<int64_t, std::vector<size_t>> cells_;  // entry indices
  std::vector<size_t> large_;
};

// Draws an element with the surface under it, when there is one.
void renderOnSurface(const CanvasObject& o, DisplayList& out, std::optional<bool> surface);

}  // namespace qs
