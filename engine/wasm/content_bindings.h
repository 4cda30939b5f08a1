// The page's reach into frames, pictures, sticky notes and starters of one
// engine: the object the page's Engine hands out with content().
#pragma once

#include <emscripten/val.h>

#include <string>

namespace qs {

class CanvasObject;
class DrawingEngine;

// What the page knows of an element: its place in the stacking order, its
// id and its kind; null for no element.
emscripten::val elementRef(const DrawingEngine& engine, const CanvasObject* o);

class ContentApi {
 public:
  explicit ContentApi(DrawingEngine* engine = nullptr) : engine_(engine) {}

  // --- frames ---
  void setFrameName(const std::string& name);
  emscripten::val selectedFrameOrder() const;  // {index, total} or null
  void moveFrameOrder(const std::string& direction);
  emscripten::val framesInOrder() const;  // element refs

  // --- pictures ---
  // sources: [{src, name, page?}]; point: {x, y} or null; done(error,
  // count) runs when every source has answered.
  void addImages(emscripten::val sources, emscripten::val point, emscripten::val done);
  void setImageBorder(const std::string& colour, double width);
  emscripten::val selectedImage() const;     // element ref or null
  emscripten::val imageDisplaySize() const;  // {w, h} or null
  // {colour, width, crop: {top, right, bottom, left} or null} of the
  // selected picture, or null.
  emscripten::val imageState() const;
  void setImageSize(emscripten::val w, emscripten::val h);
  void cropImage(emscripten::val crop);

  // --- sticky notes, by stacking index ---
  std::string noteText(int index) const;
  void updateNoteText(int index, const std::string& text);
  void recolorNote(int index, const std::string& colour);

  // --- starters ---
  void insertStarter(const std::string& id, emscripten::val noteColour);

 private:
  DrawingEngine* engine_;
};

}  // namespace qs
