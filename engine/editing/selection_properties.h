// What the property editor shows of the selection: a compact record of the
// properties it reads, taken from the selected elements without writing
// the scene out.
#pragma once

#include <string>

#include "common/json.h"

namespace qs {

class DrawingEngine;

// The record, as JSON:
//   count:  how many elements are selected;
//   kinds:  their kinds (qsKind, else the type name), each once, in
//           selection order;
//   compared: per compared value (colour, fill, weight, opacity, dash,
//           height) the first element's value and, when one differs, the
//           first that does: a selection disagrees on a value when its list
//           holds two. Colour is a text object's fill when that is a colour
//           text and otherwise the stroke text (null for none), fill is the
//           fill text or "pattern", dash is null for none and height is null
//           for elements that are no text. The record thus stays small
//           however many elements are selected;
//   layoutTargets: how many selected elements are neither attached labels
//           nor bound connectors;
//   first:  the first element's shown stroke, weight, dash, opacity, fill
//           and sloppiness level (null when nothing is selected);
//   text:   the first editable text (or the text of a first callout): its
//           fill, size, font key, roughness, background and text box;
//   arrow:  the first arrow's caps and route as stored;
//   image:  the first picture's border, crop and displayed size;
//   single: for exactly one selected element, its id, frame name, whether
//           it is an attached label and whether it can carry one.
Json selectionProperties(const DrawingEngine& engine);

// Style changes made between begin() and end() leave one undo step: the
// history takes no step while the gesture runs, and end() records the
// scene once. A gesture begun while the history is held for another reason
// (a load or an undo under way) records nothing of its own.
class StyleGesture {
 public:
  void begin(DrawingEngine& engine);
  void end(DrawingEngine& engine);
  bool active() const { return owned_; }

 private:
  bool owned_ = false;
};

}  // namespace qs
