// Texts: lines of text in a box centred on (0, 0). IText grows with its
// lines; Textbox wraps them at its width (between words, or between
// graphemes with splitByGrapheme).
//
// Layout: a line is 1.13 times its largest font size tall; every line but
// the last is further multiplied by lineHeight. A line's width is the sum
// of its graphemes' advances, with charSpacing (thousandths of the font
// size) between graphemes. The whole text is split into graphemes in one
// call to the platform, and measured in one call per font for the
// graphemes the platform has not measured before.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "canvas/object.h"

namespace qs {

template <class T>
class RecordFields;

// The longest text a text element takes, in UTF-8 bytes (about a thousand
// pages). A record with a longer text is not built: it is kept as it was
// and counted among the elements that could not be shown.
inline constexpr size_t kMaxTextBytes = 4 * 1024 * 1024;

// One style run: graphemes [start, end) of the whole text (line breaks not
// counted) take the style record `style`.
struct TextStyleRun {
  size_t start = 0;
  size_t end = 0;
  Json style;
};

// The box drawn around a text (its qsTextBox record) as read for drawing:
// every number finite, the colours as stored (the exports check them).
struct TextBoxLook {
  bool frame = false;
  bool mask = false;
  std::string maskColor = "#ffffff";
  std::string shape = "rectangle";
  double weight = 2;
  std::string color = "#ffffff";
  std::vector<double> dash;  // empty: solid
  bool active() const { return frame || mask; }
};

// The record read leniently: a field of the wrong type takes the default,
// a weight that is no finite number 2 (negative 0, beyond 1000 1000), a
// dash entry that is no finite number 0. Nothing without a record.
std::optional<TextBoxLook> readTextBox(const Json* record);

// The gap between a text and its box on each side: 32 x 20 for an oval or
// a cloud, 10 x 10 for anything else.
Point textBoxPadding(std::string_view shape);

struct TextBoxOutline {
  double w = 0;
  double h = 0;
  std::string d;  // path text in the w x h frame with its corner at (0, 0)
};

class Text : public CanvasObject {
 public:
  double fontSize = 40;
  Json fontWeight = Json("normal");  // a text or a number
  std::string fontFamily = "Times New Roman";
  std::string fontStyle = "normal";
  double lineHeight = 1.16;
  std::string text;
  double charSpacing = 0;
  std::string textAlign = "left";
  std::vector<TextStyleRun> styles;
  double pathStartOffset = 0;
  std::string pathSide = "left";
  std::string pathAlign = "baseline";
  bool underline = false;
  bool overline = false;
  bool linethrough = false;
  std::string textBackgroundColor;
  std::string direction = "ltr";
  double textDecorationThickness = 66.667;

  // Lays the text out again with the platform's measures and updates the
  // size (the height always, the width for IText, for Textbox only when a
  // word is wider than the box).
  void layout(Platform* platform);

  // Graphemes of the whole text, line breaks not counted.
  size_t graphemeCount() const { return graphemeCount_; }
  // Graphemes per hard line (the text split at line feeds), as last laid.
  const std::vector<size_t>& hardLineCounts() const { return hardLineCounts_; }

  // Whether the text measures, draws and exports the box its qsTextBox
  // record describes. Not stored: installed on every text that can carry
  // a box whenever it is made or restored.
  bool boxBehaviour = true;
  // The box as it is drawn, while the behaviour is installed and the
  // record is active.
  std::optional<TextBoxLook> activeBox() const;
  // The outline around the text's own size for the box's shape.
  TextBoxOutline boxOutline() const;
  Point outerPad() const override;

  // The style runs as they are written: sorted, limited to the text, and
  // merged where neighbouring graphemes have equal styles.
  std::vector<TextStyleRun> normalizedStyles() const;

  void writeLeadKeys(JsonWriter& w) const override;
  bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) override;
  void finishRevive(ReviveContext& ctx) override;

  // One grapheme as laid out: where it lies in `text`, its advance and the
  // style run it takes (-1 for none).
  struct Glyph {
    uint32_t start = 0;
    uint32_t length = 0;
    double advance = 0;
    int32_t style = -1;
  };
  // A laid line: glyphs [begin, end) of glyphs().
  struct LaidLine {
    size_t begin = 0;
    size_t end = 0;
    double width = 0;
    double height = 0;  // 1.13 x largest font size
  };
  const std::vector<LaidLine>& lines() const { return lines_; }
  const std::vector<Glyph>& glyphs() const { return glyphs_; }
  // The text of a glyph; empty when the text changed since the layout.
  std::string_view glyphText(const Glyph& g) const;

 protected:
  void renderOwn(DisplayList& out) const override;
  void renderBackground(DisplayList& out) const override;
  // Whether the glyphs stand on a light surface: their mask or background,
  // else what the list draws on.
  bool glyphsOnLight(const DisplayList& out) const;
  virtual bool wraps() const { return false; }
  virtual bool splitsByGrapheme() const { return false; }

  FontSpec fontFor(const Json* style) const;
  // For each of the first `count` graphemes, the style run it takes: the
  // last run in the list that covers it, or -1.
  std::vector<int32_t> styleIndices(size_t count) const;
  const Json* styleOf(int32_t run) const {
    return run >= 0 && static_cast<size_t>(run) < styles.size() ? &styles[static_cast<size_t>(run)].style : nullptr;
  }

 private:
  // The keys of a text record.
  static const RecordFields<Text>& recordFields();

  // Breaks the hard lines (glyph index ends) into laid lines at `boxWidth`
  // with the font size of each style run (by run index + 1); gives the
  // widest word's ink.
  double breakLines(const std::vector<size_t>& hardEnds, double boxWidth, const std::vector<double>& sizeOfRun);

  std::vector<Glyph> glyphs_;
  std::vector<LaidLine> lines_;
  std::vector<size_t> hardLineCounts_;
  size_t graphemeCount_ = 0;
  bool hadText_ = false;
  // Styles given line by line ({line: {grapheme: style}}), turned into
  // runs once the graphemes are known.
  Json pendingLineStyles_;
};

class IText : public Text {
 public:
  ObjectType type() const override { return ObjectType::IText; }
};

class Textbox : public Text {
 public:
  ObjectType type() const override { return ObjectType::Textbox; }

  double minWidth = 20;
  bool splitByGrapheme = false;

  void writeLeadKeys(JsonWriter& w) const override;
  bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) override;

 protected:
  bool wraps() const override { return true; }
  bool splitsByGrapheme() const override { return splitByGrapheme; }

 private:
  // The keys a text box adds to those of a text.
  static const RecordFields<Textbox>& recordFields();
};

// Whether two style records agree in every key that decides the look.
bool sameTextStyle(const Json& a, const Json& b);

}  // namespace qs
