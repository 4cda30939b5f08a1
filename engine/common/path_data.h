// Path data: SVG path text to command lists, their simplification to the
// absolute M/L/C/Q/Z form that Path elements hold, and the path box that
// sizes and centres a Path element.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "common/geometry.h"

namespace qs {

// One path command: its letter and its numbers, in order.
// A raw list (from parsePath) holds any SVG letter in either case; a
// simplified list holds only 'M', 'L', 'C', 'Q' and 'Z', absolute.
struct PathCommand {
  char op = 'Z';
  uint8_t argc = 0;
  std::array<double, 7> args{};

  PathCommand() = default;
  PathCommand(char letter, std::initializer_list<double> numbers);
  double operator[](int i) const { return args[i]; }
  friend bool operator==(const PathCommand& x, const PathCommand& y);
};

using PathCommands = std::vector<PathCommand>;

// How many numbers a command letter takes (either case); -1 for a letter
// that is no path command.
int pathCommandArity(char letter);

// Cuts SVG path text into raw commands. A command whose numbers run out
// before its count is complete is dropped; text that is no command is
// skipped. Never fails.
PathCommands parsePath(std::string_view text);

// Turns a raw list into the absolute M/L/C/Q/Z list.
PathCommands makePathSimpler(const PathCommands& raw);

// The exact box of the cubic curve p0..p3: {minimum corner, maximum corner}.
std::pair<Point, Point> getBoundsOfCurve(Point p0, Point p1, Point p2, Point p3);

// The path box of a simplified list (see the .cpp for which points count).
Box pathBox(const PathCommands& commands);

}  // namespace qs
