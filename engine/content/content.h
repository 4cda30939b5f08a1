// Texts, labels, callouts, notes and frames. The Content object of an
// engine owns the text being edited in place.
#pragma once

#include <string>

#include "canvas/display_list.h"
#include "canvas/object.h"
#include "common/json.h"
#include "core/editor_context.h"

namespace qs {

// Whether `o` is the temporary text editor of a callout: it carries
// qsCalloutOwner, a property that is never stored.
bool isCalloutEditor(const CanvasObject& o);

class Content {
 public:
  explicit Content(EditorContext context) : ctx_(context) {}

  // The frames' captions, in canvas pixels.
  void drawFrameLabels(DisplayList& out) const;
  // Whether the element can carry an attached label.
  static bool canLabel(const CanvasObject& element);
  // The text member of a callout group, or nullptr.
  CanvasObject* calloutTextOf(const CanvasObject& element) const;
  void editCallout(CanvasObject* callout);
  void editAttachedLabel(CanvasObject* element);
  // Places every attached label on its element, readable on the paper.
  void layoutLabels(const std::string& paper);
  // The font stack of a lettering key at a roughness level.
  static std::string letteringFamily(const std::string& key, int level);
  // Frames renumbered 1..n in the order of their present index.
  void normalizeFrameIndices();

  // The text being edited in place, or nullptr.
  CanvasObject* editingText() const { return editingText_; }
  void editText(CanvasObject* text);
  void exitTextEditing();

  // Services the sloppiness changes call.
  ObjectPtr rebuildCallout(const CanvasObject& callout, const Json& changes);
  void applyHandLettering(CanvasObject& text, const std::string& fontKey, int level);
  void patchTextBox(CanvasObject& text);
  std::string textFontKey(const CanvasObject& text) const;
  static int textRoughness(const CanvasObject& text);

 private:
  EditorContext ctx_;
  CanvasObject* editingText_ = nullptr;
};

}  // namespace qs
