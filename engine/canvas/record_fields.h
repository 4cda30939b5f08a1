// The keys of a record type in one table that both the writer and the
// reader of SceneJSON go through: each row names a key, how its value is
// written (in the table's order) and how it is read back.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "canvas/object.h"
#include "common/json.h"

namespace qs {

template <class T>
struct RecordField {
  std::string_view key;
  // Writes the key and its value; nullptr for a key that is read but never
  // written.
  void (*write)(JsonWriter& w, std::string_view key, const T& o);
  // Takes the value read; nullptr for a key that is taken and ignored.
  void (*read)(T& o, std::string_view key, Json& value, ReviveContext& ctx);
  // Written after the common keys instead of before them.
  bool trail = false;
};

template <class T>
class RecordFields {
 public:
  RecordFields(std::initializer_list<RecordField<T>> rows) : rows_(rows) {
    for (size_t i = 0; i < rows_.size(); ++i) buckets_[bucketOf(rows_[i].key)].push_back(static_cast<uint8_t>(i));
  }

  // The keys written before the common ones (or, with `trail`, after them).
  void write(JsonWriter& w, const T& o, bool trail = false) const {
    for (const RecordField<T>& f : rows_) {
      if (f.write && f.trail == trail) f.write(w, f.key, o);
    }
  }

  // Takes the value of one of the table's keys; false for any other key.
  bool read(T& o, std::string_view key, Json& value, ReviveContext& ctx) const {
    for (uint8_t i : buckets_[bucketOf(key)]) {
      const RecordField<T>& f = rows_[i];
      if (f.key != key) continue;
      if (f.read) f.read(o, key, value, ctx);
      return true;
    }
    return false;
  }

 private:
  static constexpr size_t kBuckets = 64;
  static size_t bucketOf(std::string_view key) {
    if (key.empty()) return 0;
    return (key.size() * 7 + static_cast<unsigned char>(key.front()) + static_cast<unsigned char>(key.back())) % kBuckets;
  }

  std::vector<RecordField<T>> rows_;
  std::array<std::vector<uint8_t>, kBuckets> buckets_;
};

// Rows for a member written as it is and read as a number, a flag or a
// text.
template <class T, auto Member>
RecordField<T> numberField(std::string_view key, bool trail = false) {
  return {key, [](JsonWriter& w, std::string_view k, const T& o) { w.field(k, o.*Member); },
          [](T& o, std::string_view k, Json& v, ReviveContext& ctx) { ctx.number(k, v, o.*Member); }, trail};
}

template <class T, auto Member>
RecordField<T> flagField(std::string_view key, bool trail = false) {
  return {key, [](JsonWriter& w, std::string_view k, const T& o) { w.field(k, o.*Member); },
          [](T& o, std::string_view k, Json& v, ReviveContext& ctx) { ctx.flag(k, v, o.*Member); }, trail};
}

template <class T, auto Member>
RecordField<T> textField(std::string_view key, bool trail = false) {
  return {key, [](JsonWriter& w, std::string_view k, const T& o) { w.field(k, o.*Member); },
          [](T& o, std::string_view k, Json& v, ReviveContext& ctx) { ctx.text(k, v, o.*Member); }, trail};
}

}  // namespace qs
