// Paths: lists of absolute M/L/C/Q/Z commands. The path box sizes the
// object, and its centre is the point of the own plane on the object's
// centre.
#pragma once

#include <string_view>

#include "canvas/object.h"
#include "common/packed_path.h"
#include "common/path_data.h"

namespace qs {

class Path : public CanvasObject {
 public:
  ObjectType type() const override { return ObjectType::Path; }

  // The outline as a command list (made from what the path keeps).
  PathCommands commands() const { return commands_.commands(); }
  // Sets the outline from path text or from a command list, and the size
  // and centre that follow from its box.
  void setPathText(std::string_view text);
  void setCommands(const PathCommands& raw);

  Point geometryCenter() const override { return center_; }
  // Adds a straight segment to (x, y) at the end, growing the box without
  // measuring the whole path again (a stroke being drawn grows this way).
  void appendLine(Point p);

  void writeTrailKeys(JsonWriter& w) const override;
  bool readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) override;
  void finishRevive(ReviveContext& ctx) override;

 protected:
  void renderOwn(DisplayList& out) const override;

 private:
  void measure();
  // Kept packed: a large drawing holds many outlines.
  PackedPath commands_;
  Point center_;
  // The box of the path while it only grows by appendLine.
  BoundsBuilder grown_;
  bool growing_ = false;
};

// Appends a command list to the display list, shifted by -offset.
void appendPathCommands(DisplayList& out, const PathCommands& commands, Point offset);
// Writes a command list as record JSON: [["M", x, y], ...].
void writePathCommands(JsonWriter& w, const PathCommands& commands);
// Reads record JSON (a command list, or path text) into raw commands.
PathCommands readPathCommands(const Json& value, ReviveContext& ctx);

}  // namespace qs
