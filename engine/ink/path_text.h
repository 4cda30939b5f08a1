// Outlines as the hand-drawn routines make them: command lists with the
// numbers as computed, and the two ways those lists are written as path
// text. Reading either text back gives the list exactly, since every number
// is written in its shortest round-trip form.
#pragma once

#include <string>

#include "common/path_data.h"

namespace qs {

// True when every number of the list is finite.
bool finiteCommands(const PathCommands& commands);

// Commands made without going through a list of numbers.
inline PathCommand moveOrLine(char op, double x, double y) {
  PathCommand c;
  c.op = op;
  c.argc = 2;
  c.args[0] = x;
  c.args[1] = y;
  return c;
}
inline PathCommand curve(double x1, double y1, double x2, double y2, double x, double y) {
  PathCommand c;
  c.op = 'C';
  c.argc = 6;
  c.args = {x1, y1, x2, y2, x, y, 0};
  return c;
}
inline PathCommand closePath() {
  PathCommand c;
  c.op = 'Z';
  c.argc = 0;
  return c;
}

// The number that fixedText(x, 2) reads back as, without making the text:
// x rounded to hundredths from its exact binary value, exact ties away from
// zero (a negative x that rounds to 0 gives -0, as "-0.00" reads).
double twoDecimalValue(double x);

// The sketchy polygon's form: "Mx y " or "Lx y ", "Cc1x c1y, c2x c2y, x y "
// and "Z", run together.
std::string sketchyText(const PathCommands& commands);

// Letters and numbers each separated by one space: "M x y C a b c d e f Z".
std::string spacedText(const PathCommands& commands);

}  // namespace qs
