// A simplified command list (path_data.h) held in little room, as a Path
// element keeps its outline: the letters in one text and the numbers in one
// array, each command taking the numbers its letter takes and no more, where
// a PathCommand list gives every command room for seven.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/path_data.h"

namespace qs {

class PackedPath {
 public:
  PackedPath() = default;
  // Holds a list of 'M', 'L', 'C', 'Q' and 'Z' commands, each with the
  // numbers its letter takes (as makePathSimpler gives them).
  explicit PackedPath(const PathCommands& simplified);

  bool empty() const { return letters_.empty(); }
  size_t size() const { return letters_.size(); }
  // The list, command by command.
  PathCommands commands() const;
  // The last command; a 'Z' without numbers for an empty list.
  PathCommand back() const;
  // Whether any command is other than a move.
  bool hasSegments() const { return letters_.find_first_not_of('M') != std::string::npos; }
  // Adds a command of `letter` ('M' or 'L') to (x, y) at the end.
  void append(char letter, double x, double y);

  // Calls f(letter, numbers) for each command in order, numbers pointing at
  // as many as the letter takes.
  template <typename F>
  void forEach(F&& f) const {
    const double* at = numbers_.data();
    for (char letter : letters_) {
      f(letter, at);
      at += arity(letter);
    }
  }

  // The bytes the list takes beyond the object itself.
  size_t bytes() const;

  friend bool operator==(const PackedPath& a, const PackedPath& b) { return a.letters_ == b.letters_ && a.numbers_ == b.numbers_; }

 private:
  static size_t arity(char letter) { return letter == 'C' ? 6 : letter == 'Q' ? 4 : letter == 'Z' ? 0 : 2; }
  std::string letters_;
  std::vector<double> numbers_;
};

}  // namespace qs
