// Sticky notes: a sheet of coloured paper with a short handwritten thought
// and a shaded folded corner, one fixed-size group. Notes are made by the
// starters; their text is changed through the note editor and fitted to
// the card, their colour through the note card.
#include <algorithm>

#include "canvas/group.h"
#include "canvas/polyline.h"
#include "canvas/rect.h"
#include "canvas/text.h"
#include "content/media.h"
#include "core/drawing_engine.h"

namespace qs {

namespace {

constexpr double kNoteFontSize = 25;
constexpr double kNoteSmallestFont = 10;
// The text may fill the note's height less this.
constexpr double kNoteTextMargin = 44;

Textbox* noteTextMember(const CanvasObject& note) {
  if (note.type() != ObjectType::Group) return nullptr;
  for (const auto& m : static_cast<const Group&>(note).objects()) {
    if (m->type() == ObjectType::Textbox) return static_cast<Textbox*>(m.get());
  }
  return nullptr;
}

bool isTopLevel(const InteractiveCanvas& canvas, const CanvasObject* o) { return o && canvas.indexOf(o) >= 0; }

}  // namespace

std::string cutToUtf16Units(std::string_view text, size_t limit) {
  size_t units = 0;
  size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Characters beyond the basic plane take two units, a surrogate pair.
    const size_t need = bytes == 4 ? 2 : 1;
    if (units + need > limit) break;
    units += need;
    at = std::min(text.size(), at + bytes);
  }
  return std::string(text.substr(0, at));
}

bool fitNoteText(Platform* platform, CanvasObject& note, std::string_view text) {
  Textbox* member = noteTextMember(note);
  if (!member) return false;
  member->text = cutToUtf16Units(text, kNoteTextLimit);
  member->fontSize = kNoteFontSize;
  member->layout(platform);
  // Heights in the note's own units, whatever its scale on the canvas.
  const double limit = note.height - kNoteTextMargin;
  while (member->height > limit && member->fontSize > kNoteSmallestFont) {
    member->fontSize -= 1;
    member->layout(platform);
  }
  return true;
}

ObjectPtr buildNote(Platform* platform, std::string_view text, double x, double y, std::string_view colour, double w,
                    double h) {
  auto note = std::make_shared<Group>();
  note->originX = OriginX::Left;
  note->originY = OriginY::Top;
  note->left = x;
  note->top = y;
  note->width = w;
  note->height = h;
  note->strategy = LayoutStrategy::Fixed;
  note->interactive = false;
  note->subTargetCheck = false;

  // Members are placed in the group's plane, whose (0, 0) is its centre.
  const double ox = -w / 2, oy = -h / 2;
  auto paper = std::make_shared<Rect>();
  paper->originX = OriginX::Left;
  paper->originY = OriginY::Top;
  paper->left = ox;
  paper->top = oy;
  paper->width = w;
  paper->height = h;
  paper->rx = 3;
  paper->ry = 3;
  paper->fill = Paint::colour(std::string(colour));
  paper->strokeWidth = 0;

  auto words = std::make_shared<Textbox>();
  words->originX = OriginX::Left;
  words->originY = OriginY::Top;
  words->left = ox + 20;
  words->top = oy + 20;
  words->width = w - 40;
  words->fontFamily = "Patrick Hand";
  words->fontSize = kNoteFontSize;
  words->fill = Paint::colour("#39342b");
  words->lineHeight = 1.15;

  auto fold = std::make_shared<Polygon>();
  fold->setPoints({{w - 20, h}, {w - 20, h - 20}, {w, h - 20}});
  fold->originX = OriginX::Left;
  fold->originY = OriginY::Top;
  fold->left = ox + w - 20;
  fold->top = oy + h - 20;
  fold->fill = Paint::colour("#00000016");
  fold->strokeWidth = 0;

  note->addMembers({paper, words, fold});
  fitNoteText(platform, *note, text);
  return note;
}

// ---------------------------------------------------------------------------
// The engine's note operations

std::string DrawingEngine::noteText(const CanvasObject& note) const {
  const Textbox* member = noteTextMember(note);
  return member ? member->text : std::string();
}

void DrawingEngine::updateNoteText(CanvasObject* note, std::string_view text) {
  if (viewOnly || !isTopLevel(canvas, note)) return;
  if (!fitNoteText(&platform(), *note, text)) return;
  canvas.requestRender();
  commit();
}

void DrawingEngine::recolorNote(CanvasObject* note, const std::string& colour) {
  if (viewOnly || !isTopLevel(canvas, note) || note->type() != ObjectType::Group) return;
  const auto& members = static_cast<Group*>(note)->objects();
  if (members.empty()) return;
  members.front()->fill = Paint::colour(colour);
  canvas.requestRender();
  commit();
}

}  // namespace qs
