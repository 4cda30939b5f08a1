/*
 * Converts between a list of path commands and one string of letters beside one array of numbers.
 * No offsets are stored: a command's numbers are found from the arities of the letters, so both
 * must grow in step.
 */
#include "common/packed_path.h"

namespace qs {

PackedPath::PackedPath(const PathCommands& simplified) {
  // Counted first so that numbers_ is reserved once and doesn't grow by steps into spare room.
  size_t count = 0;
  for (const PathCommand& c : simplified) count += arity(c.op);
  letters_.reserve(simplified.size());
  numbers_.reserve(count);
  for (const PathCommand& c : simplified) {
    letters_.push_back(c.op);
    for (size_t i = 0; i < arity(c.op); ++i) numbers_.push_back(c.args[i]);
  }
}

PathCommands PackedPath::commands() const {
  PathCommands out;
  out.reserve(letters_.size());
  forEach([&](char letter, const double* numbers) {
    PathCommand& c = out.emplace_back();
    c.op = letter;
    c.argc = static_cast<uint8_t>(arity(letter));
    for (size_t i = 0; i < c.argc; ++i) c.args[i] = numbers[i];
  });
  return out;
}

PathCommand PackedPath::back() const {
  PathCommand c;
  if (letters_.empty()) return c;
  c.op = letters_.back();
  c.argc = static_cast<uint8_t>(arity(c.op));
  // The last command's numbers are the tail of the array, so no walk from the front is needed.
  const size_t from = numbers_.size() - c.argc;
  for (size_t i = 0; i < c.argc; ++i) c.args[i] = numbers_[from + i];
  return c;
}

void PackedPath::append(char letter, double x, double y) {
  letters_.push_back(letter);
  numbers_.push_back(x);
  numbers_.push_back(y);
}

size_t PackedPath::bytes() const {
  // A text short enough is held in the object.
  const size_t text = letters_.capacity() > std::string().capacity() ? letters_.capacity() + 1 : 0;
  return text + numbers_.capacity() * sizeof(double);
}

}  // namespace qs
