// The records of frames, pictures, sticky notes and starters that the
// engine's operations take and give.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/object.h"

namespace qs {

// A frame's 1-based place in the slide order and the number of frames.
struct FrameOrder {
  int index = 0;
  int total = 0;
  friend bool operator==(const FrameOrder&, const FrameOrder&) = default;
};

// One picture handed to addImages: a data URL of the picture's bytes, its
// file name and, for a rendered PDF page, its 1-based page number.
struct MediaSource {
  std::string src;
  std::string name;
  std::optional<int> page;
};

// What addImages reports when it ends: the empty text and the pictures
// added (none when the batch was dropped), or the sentence saying why it
// failed.
using ImagesDone = std::function<void(const std::string& error, const std::vector<ObjectPtr>& pictures)>;

inline constexpr std::string_view kImageDecodeError =
    "Could not decode one of these images. Try PNG, JPEG, WebP, or an unlocked PDF.";

// Crop fractions of a picture's natural size, each kept within 0..0.45.
struct CropFractions {
  double top = 0, right = 0, bottom = 0, left = 0;
};

// A picture's displayed size in scene units.
struct DisplaySize {
  double w = 0, h = 0;
  friend bool operator==(const DisplaySize&, const DisplaySize&) = default;
};

// The five note colours, in order, with their colour words.
struct StickyColour {
  std::string_view word;
  std::string_view colour;
};
inline constexpr std::array<StickyColour, 5> stickyColors{{{"yellow", "#eed48c"},
                                                           {"purple", "#c8b8ed"},
                                                           {"green", "#b5d6c3"},
                                                           {"pink", "#eabacd"},
                                                           {"blue", "#b7ccef"}}};

// The longest note text, in UTF-16 code units.
inline constexpr size_t kNoteTextLimit = 240;

// The first `limit` UTF-16 code units of the UTF-8 text, shortened to the
// last whole character: a character that needs two units (a surrogate
// pair) is never cut in half.
std::string cutToUtf16Units(std::string_view text, size_t limit);

// A sticky note of w x h with its top-left at (x, y): paper, wrapping text
// and fold shade in a fixed-size group, not interactive inside; no qsId or
// qsKind yet. The text is fitted as updateNoteText fits it.
ObjectPtr buildNote(Platform* platform, std::string_view text, double x, double y, std::string_view colour,
                    double w = 208, double h = 172);
// Sets the note's text (cut to its limit) and fits its font size to the
// note: from 25 down to 10 while the text is taller than the note's own
// height less 44. False when the note has no wrapping-text member.
bool fitNoteText(Platform* platform, CanvasObject& note, std::string_view text);

// One starter of the catalogue.
struct StarterTemplate {
  std::string_view id, name, category, description, color;
};
extern const std::array<StarterTemplate, 8> starterTemplates;

}  // namespace qs
