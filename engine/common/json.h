// JSON values, the reader and the writer of the engine's text forms.
//
// The writer produces the same bytes as JavaScript's JSON.stringify without
// white space: numbers by numberText (non-finite ones as null), strings with
// the same escapes (control characters as \u00xx, lone surrogates as
// \udxxx). The reader accepts exactly ECMA-404 JSON.
//
// Strings are held as UTF-8. A lone surrogate written as an escape is held
// in the generalised UTF-8 form (three bytes ED A0..BF xx), so it survives
// a read and a write unchanged; raw bytes that are not UTF-8 read as U+FFFD,
// as a UTF-8 decoder of the page would give them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/hasher.h"

namespace qs {

class Json {
 public:
  enum class Type : uint8_t { Null, Bool, Number, String, Array, Object };
  using Array = std::vector<Json>;
  using Member = std::pair<std::string, Json>;
  using Object = std::vector<Member>;  // members in their written order

  Json() noexcept : n_(0.0), type_(Type::Null) {}
  Json(std::nullptr_t) noexcept : Json() {}
  Json(bool b) noexcept : b_(b), type_(Type::Bool) {}
  Json(double n) noexcept : n_(n), type_(Type::Number) {}
  Json(int n) noexcept : n_(static_cast<double>(n)), type_(Type::Number) {}
  Json(std::string s) : s_(std::move(s)), type_(Type::String) {}
  Json(std::string_view s) : s_(s), type_(Type::String) {}
  Json(const char* s) : s_(s), type_(Type::String) {}
  Json(Array a) : a_(std::move(a)), type_(Type::Array) {}
  Json(Object o) : o_(std::move(o)), type_(Type::Object) {}

  Json(const Json& other) : n_(0.0), type_(Type::Null) { copyFrom(other); }
  Json(Json&& other) noexcept : n_(0.0), type_(Type::Null) { moveFrom(std::move(other)); }
  Json& operator=(const Json& other) {
    if (this != &other) {
      Json copy(other);
      reset();
      moveFrom(std::move(copy));
    }
    return *this;
  }
  Json& operator=(Json&& other) noexcept {
    if (this != &other) {
      reset();
      moveFrom(std::move(other));
    }
    return *this;
  }
  ~Json() { reset(); }

  static Json array(std::initializer_list<Json> items = {}) { return Json(Array(items)); }
  static Json object(std::initializer_list<Member> members = {}) { return Json(Object(members)); }

  Type type() const { return type_; }
  bool isNull() const { return type_ == Type::Null; }
  bool isBool() const { return type_ == Type::Bool; }
  bool isNumber() const { return type_ == Type::Number; }
  bool isString() const { return type_ == Type::String; }
  bool isArray() const { return type_ == Type::Array; }
  bool isObject() const { return type_ == Type::Object; }

  // The accessors require the matching type.
  bool asBool() const { return b_; }
  double asNumber() const { return n_.get(); }
  const std::string& asString() const { return s_; }
  const Array& asArray() const { return a_; }
  Array& asArray() { return a_; }
  const Object& asObject() const { return o_; }
  Object& asObject() { return o_; }

  // Turn this value into an empty text, list or object and give it to be
  // filled in place.
  std::string& makeString() {
    reset();
    new (&s_) std::string();
    type_ = Type::String;
    return s_;
  }
  Array& makeArray() {
    reset();
    new (&a_) Array();
    type_ = Type::Array;
    return a_;
  }
  Object& makeObject() {
    reset();
    new (&o_) Object();
    type_ = Type::Object;
    return o_;
  }

  // The member named `key` of an object, or nullptr (also for non-objects).
  const Json* find(std::string_view key) const;
  Json* find(std::string_view key);
  // Sets a member, replacing an existing one in place or appending.
  void set(std::string_view key, Json value);

  friend bool operator==(const Json& x, const Json& y);

 private:
  void reset() noexcept;
  void copyFrom(const Json& other);
  void moveFrom(Json&& other) noexcept;

  // A number held in bytes of the alignment of the other members, so that
  // a value takes no more room than a text or a list does where pointers
  // are narrower than a double (16 bytes in WebAssembly, not 24).
  struct Number {
    Number(double v) noexcept { std::memcpy(bytes, &v, sizeof v); }
    double get() const noexcept {
      double v;
      std::memcpy(&v, bytes, sizeof v);
      return v;
    }
    unsigned char bytes[sizeof(double)];
  };

  union {
    bool b_;
    Number n_;
    std::string s_;
    Array a_;
    Object o_;
  };
  Type type_;
};

// Reading.
struct JsonError {
  size_t offset = 0;    // byte offset of the problem in the text
  std::string message;  // a sentence for people
};

struct JsonParseResult {
  Json value;
  bool ok = false;
  JsonError error;
};

// Nesting deeper than this many arrays and objects is refused, which keeps
// the reader's stack and the values' destruction bounded.
inline constexpr int kMaxJsonDepth = 1000;

JsonParseResult parseJson(std::string_view text);

// One value read from the start of `text` as parseJson reads a value
// nested `depth` containers deep, for readers that take a document apart
// themselves: `end` is where the value ended in `text` (text after it is
// left unread), and error offsets count from `base`, the offset of `text`
// in the whole document.
struct JsonValueRead {
  Json value;
  bool ok = false;
  JsonError error;
  size_t end = 0;
};
JsonValueRead parseJsonValue(std::string_view text, size_t base, int depth);

// Writing.
// Writes JSON text, or, built on a Hasher, feeds the same values to the
// hash without making text: two writes that would give different texts give
// different hashes. Built on both, it does both in one pass, the hash the
// same as a hashing writer's.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(&out) {}
  explicit JsonWriter(Hasher& hasher) : hasher_(&hasher) {}
  JsonWriter(std::string& out, Hasher& hasher) : out_(&out), hasher_(&hasher) {}
  bool hashing() const { return hasher_ != nullptr; }

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // A key of the writer's own: a name that lives as long as the program
  // (a literal or a static table), told apart in hashing by where it lies.
  void key(std::string_view name);
  // A key made at run time (the members of JSON values).
  void keyText(std::string_view name);
  void null();
  void boolean(bool b);
  void number(double n);  // numberText, or null when not finite
  void string(std::string_view s);
  void value(const Json& v);
  // A value written as value() writes it, but fed to the hash as its
  // text, so that it hashes as the same value kept packed does.
  void valueByText(const Json& v);
  // A value kept as the packed text (common/packed_text.h) of what value()
  // writes for it: the same text written, the same hash as valueByText.
  void packedValue(std::string_view packed);

  // A key and its value in one call.
  template <typename T>
  void field(std::string_view name, const T& v) {
    key(name);
    put(v);
  }

 private:
  void put(double n) { number(n); }
  void put(bool b) { boolean(b); }
  void put(std::string_view s) { string(s); }
  void put(const std::string& s) { string(s); }
  void put(const char* s) { string(s); }
  void put(const Json& v) { value(v); }
  void separate();
  void writeKeyText(std::string_view name);

  std::string* out_ = nullptr;
  Hasher* hasher_ = nullptr;
  bool needComma_ = false;
  bool afterKey_ = false;
};

// Appends s as a JSON string literal, quotes included.
void appendJsonString(std::string& out, std::string_view s);

std::string toJsonText(const Json& v);

// A list of numbers as a JSON array; null when there is none.
Json numberList(const std::optional<std::vector<double>>& numbers);

// The length of a UTF-8 text in UTF-16 code units, as JavaScript counts it.
size_t utf16Length(std::string_view utf8);

}  // namespace qs
