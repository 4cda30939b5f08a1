/*
 * Keeps an outline as packed, simplified commands and derives the object's width, height and
 * centre from their box. Setting the whole outline runs one chain: take or parse raw commands,
 * simplify, pack, measure. Reviving a record splits that chain: readOwnKey stores the commands and
 * finishRevive measures them. Appending a segment extends a running box instead, which holds until
 * the next measure. Drawing subtracts the centre from each point, so the stored coordinates stay
 * absolute.
 */
#include "canvas/path.h"

#include <algorithm>
#include <cmath>

#include "canvas/display_list.h"

namespace qs {

void Path::setPathText(std::string_view text) {
  commands_ = PackedPath(makePathSimpler(parsePath(text)));
  measure();
}

void Path::setCommands(const PathCommands& raw) {
  commands_ = PackedPath(makePathSimpler(raw));
  measure();
}

void Path::appendLine(Point p) {
  // A line needs a point to start from, so on an empty path the point becomes that start: (3, 4)
  // is stored as M 3 4.
  if (commands_.empty()) {
    commands_.append('M', p.x, p.y);
    measure();
    return;
  }
  // The running box is built at the first append after a measure; from then on an append costs one
  // point, not a pass over the commands.
  if (!growing_) {
    // Start from the box of what is there; later segments extend it. A path
    // of a move alone has no box yet: its first segment brings the start in.
    grown_ = BoundsBuilder();
    if (commands_.hasSegments()) {
      const Box box = pathBox(commands_.commands());
      grown_.add({box.left, box.top});
      grown_.add({box.right(), box.bottom()});
    } else {
      const PathCommand start = commands_.back();
      grown_.add({start[0], start[1]});
    }
    growing_ = true;
  }
  commands_.append('L', p.x, p.y);
  grown_.add(p);
  const Box box = grown_.box();
  width = box.width;
  height = box.height;
  center_ = box.center();
}

void Path::measure() {
  // A new outline makes the running box stale, so the next appendLine has to build it afresh.
  growing_ = false;
  const Box box = pathBox(commands_.commands());
  width = box.width;
  height = box.height;
  center_ = box.center();
}

void writePathCommands(JsonWriter& w, const PathCommands& commands) {
  w.beginArray();
  for (const PathCommand& c : commands) {
    w.beginArray();
    // The letter has no terminating zero, so the view is given its length.
    const char letter[1] = {c.op};
    w.string(std::string_view(letter, 1));
    for (int i = 0; i < c.argc; ++i) w.number(c.args[i]);
    w.endArray();
  }
  w.endArray();
}

// Bad entries are counted and dropped one by one, so a broken command costs only itself and the
// context gets a single note. The commands returned are not simplified yet; readOwnKey does that.
PathCommands readPathCommands(const Json& value, ReviveContext& ctx) {
  if (value.isString()) return parsePath(value.asString());
  PathCommands raw;
  if (!value.isArray()) {
    if (!value.isNull()) ctx.note("path is neither a command list nor path text");
    return raw;
  }
  raw.reserve(value.asArray().size());
  size_t skipped = 0;
  for (const Json& item : value.asArray()) {
    if (!item.isArray() || item.asArray().empty() || !item.asArray()[0].isString() ||
        item.asArray()[0].asString().size() != 1) {
      ++skipped;
      continue;
    }
    const auto& parts = item.asArray();
    const char op = parts[0].asString()[0];
    // An arity of 2 asks for 3 parts, the letter included. Parts beyond those are ignored.
    const int arity = pathCommandArity(op);
    // A command without all its numbers is left out rather than padded.
    if (arity < 0 || static_cast<int>(parts.size()) < arity + 1) {
      ++skipped;
      continue;
    }
    PathCommand c;
    c.op = op;
    c.argc = static_cast<uint8_t>(arity);
    bool ok = true;
    for (int i = 0; i < arity; ++i) {
      const Json& n = parts[static_cast<size_t>(i) + 1];
      if (!n.isNumber() || !std::isfinite(n.asNumber())) {
        ok = false;
        break;
      }
      c.args[static_cast<size_t>(i)] = n.asNumber();
    }
    if (!ok) {
      ++skipped;
      continue;
    }
    raw.push_back(c);
  }
  if (skipped) ctx.note("path: " + std::to_string(skipped) + " commands are malformed and were left out");
  return raw;
}

void Path::writeTrailKeys(JsonWriter& w) const {
  w.key("path");
  writePathCommands(w, commands_.commands());
}

bool Path::readOwnKey(std::string_view key, Json& value, ReviveContext& ctx) {
  if (key != "path") return false;
  commands_ = PackedPath(makePathSimpler(readPathCommands(value, ctx)));
  return true;
}

void Path::finishRevive(ReviveContext&) { measure(); }

namespace {

// One command of an outline, its points moved by -o; `c` holds the numbers
// its letter takes.
template <typename Numbers>
void appendPathCommand(DisplayList& out, char op, const Numbers& c, Point o) {
  switch (op) {
    case 'M':
      out.moveTo(c[0] - o.x, c[1] - o.y);
      break;
    case 'L':
      out.lineTo(c[0] - o.x, c[1] - o.y);
      break;
    case 'C':
      out.curveTo(c[0] - o.x, c[1] - o.y, c[2] - o.x, c[3] - o.y, c[4] - o.x, c[5] - o.y);
      break;
    case 'Q':
      out.quadTo(c[0] - o.x, c[1] - o.y, c[2] - o.x, c[3] - o.y);
      break;
    case 'Z':
      out.closePath();
      break;
    default:
      break;
  }
}

}  // namespace

void appendPathCommands(DisplayList& out, const PathCommands& commands, Point o) {
  for (const PathCommand& c : commands) appendPathCommand(out, c.op, c, o);
}

void Path::renderOwn(DisplayList& out) const {
  if (commands_.empty()) return;
  out.beginPath();
  // With a box from 10 to 30 in x the centre is 20, so a point at 10 is drawn at -10.
  const Point o = center_;
  commands_.forEach([&](char letter, const double* c) { appendPathCommand(out, letter, c, o); });
  paintPath(out);
}

}  // namespace qs
