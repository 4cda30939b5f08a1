// Reads doubles as 16 hex digits of their bits, one per line, and writes
// numberText, fixedText with 2 and with 4 decimals of each, separated by
// spaces, so that a JavaScript engine can check them.
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>

#include "common/numbers.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  std::string out;
  while (std::getline(std::cin, line)) {
    const uint64_t bits = std::stoull(line, nullptr, 16);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    out.clear();
    qs::appendNumberText(out, x);
    out += ' ';
    out += qs::fixedText(x, 2);
    out += ' ';
    out += qs::fixedText(x, 4);
    out += '\n';
    std::cout << out;
  }
  return 0;
}
