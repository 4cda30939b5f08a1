// Texts kept in memory in a packed form that gives back the same bytes:
// the element records of a scene and of its history are held this way.
//
// The packing suits the engine's record texts: the keys and values the
// records are made of are one byte each, and runs of number characters
// (digits, '.', '-', '+', 'e', ',' and ']') take half a byte a character.
// Any text packs and unpacks to itself; text of another kind just packs
// less.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qs {

// The packed form of `text`.
std::string packText(std::string_view text);

// Appends the text that `packed` was made from.
void unpackText(std::string_view packed, std::string& out);

// The same as a text of its own.
std::string unpackedText(std::string_view packed);

}  // namespace qs
