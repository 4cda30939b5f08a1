// Texts, labels, callouts, notes and frames. The Content object of an
// engine owns the text being edited in place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "canvas/display_list.h"
#include "canvas/object.h"
#include "common/json.h"
#include "core/editor_context.h"

namespace qs {

// Whether `o` is the temporary text editor of a callout: it carries
// qsCalloutOwner, a property that is never stored.
bool isCalloutEditor(const CanvasObject& o);

// The 32-bit FNV-1a hash of a text's UTF-16 code units (a character
// outside the basic plane counts its first unit): the seed of a text's
// hand lettering.
uint32_t letteringSeed(std::string_view id);

// The area an attached label may fill on its element, in the scene.
struct LabelBox {
  Point center;
  double width = 0;
  double height = 0;
  double angle = 0;  // degrees
};

// What the page needs to lay its text field over the text being edited:
// the text, its font, and the transform from the text's own plane (origin
// at its centre) to CSS pixels of the drawing area.
struct TextEditView {
  std::string text;
  std::string font;  // CSS font shorthand
  std::string family;
  double fontSize = 0;
  double lineHeight = 0;  // CSS pixels of the text's own plane per line
  double width = 0;
  double height = 0;
  bool wraps = false;
  bool breakAnywhere = false;
  std::string align;
  std::string colour;
  Matrix toScreen;
  bool selectAll = false;
  // Grows with every editing session, so the page knows a new one began.
  int session = 0;
};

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
  CanvasObject* editingText() const { return editing_.expired() ? nullptr : editingText_; }
  void editText(CanvasObject* text) { editText(text, false); }
  void exitTextEditing() { endTextEditing(); }

  // The page's text field: told when editing starts, when the text's
  // place or size changes, and when editing ends (no view then).
  std::function<void()> onTextEdit;
  std::optional<TextEditView> textEditView() const;
  // Opens `text` for editing; selectAll selects all of it (typing replaces).
  void editText(CanvasObject* text, bool selectAll);
  // The text field's text changed: the text takes it and is lettered again.
  void setEditedText(const std::string& text);
  // Editing ends (a click elsewhere, Escape, Tab, a tool change): the end
  // of editing runs for the text.
  void endTextEditing();

  // The text tool: a new empty text at p, being edited.
  void placeText(Point p);
  // The area a label of `target` fills.
  LabelBox labelBox(const CanvasObject& target) const;
  // Turns the selected labels into free texts.
  void detachLabel();
  // A callout group (no qsId) from its parameters.
  ObjectPtr buildCallout(Point tip, Point centre, const std::string& text, const Json& box, const std::string& fontKey,
                         double fontSize, int level, double width = 200);
  // A callout from the style, for a tip and a second press.
  ObjectPtr makeCallout(Point tip, Point second);
  // Sets the text's box record (defaults, then its record, then `partial`)
  // keeping the text's centre.
  void applyTextBox(CanvasObject& text, const Json& partial);

  // Services the sloppiness changes call.
  ObjectPtr rebuildCallout(const CanvasObject& callout, const Json& changes);
  void applyHandLettering(CanvasObject& text, const std::string& fontKey, int level);
  void patchTextBox(CanvasObject& text);
  std::string textFontKey(const CanvasObject& text) const;
  static int textRoughness(const CanvasObject& text);

 private:
  // The end-of-editing rules of the text being edited.
  void finishEditing(const ObjectPtr& text);
  void finishCalloutEditor(const ObjectPtr& editor);
  // Fits a label to its box and gives whether it is still wanted.
  void fitLabel(CanvasObject& label, const LabelBox& box);
  // Fits every label to its element; those without one join `gone`.
  void fitLabels(const std::string& paper, std::vector<CanvasObject*>& gone);
  // Letters a text and keeps its callout editor centred.
  void reletter(CanvasObject& text);

  EditorContext ctx_;
  CanvasObject* editingText_ = nullptr;
  std::weak_ptr<CanvasObject> editing_;
  bool editSelectAll_ = false;
  int editSession_ = 0;
  // Texts made by the text tool: removed when their editing ends empty.
  std::vector<std::weak_ptr<CanvasObject>> removeWhenEmpty_;
  bool ending_ = false;
  // The top-level elements that are or hold labels, those that are texts
  // without a character, and the frames.
  mutable InteractiveCanvas::Census labelled_, emptyTexts_, frames_;
};

}  // namespace qs
