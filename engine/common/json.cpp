/*
 * Holds, reads and writes JSON values. Reading is recursive descent over a byte range: scalars and
 * strings are parsed straight into their destination, while the entries of open containers wait on
 * two stacks that all levels share. Writing goes through a writer that tracks commas with two
 * flags and can send the same sequence of calls to a text, to a hash, or to both. Callers of the
 * writer must pair begin and end calls and give a key before each member's value. Text is UTF-8
 * throughout, with lone surrogates kept in three-byte form.
 */
#include "common/json.h"

#include <cmath>
#include <cstring>
#include <deque>

#include <fast_float/fast_float.h>

#include "common/numbers.h"
#include "common/packed_text.h"

namespace qs {

// Searches the members in order. The pointer leads into the object's vector, so it holds only
// until members are added or the value is replaced.
const Json* Json::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  for (const auto& [name, value] : asObject()) {
    if (name == key) return &value;
  }
  return nullptr;
}

// Shares the const search; casting const away is valid because this overload runs on a non-const
// object.
Json* Json::find(std::string_view key) {
  return const_cast<Json*>(static_cast<const Json*>(this)->find(key));
}

// Destroys whichever union member is alive, then leaves a valid Null. The text, list and object
// members need an explicit destructor call because a union runs none by itself.
void Json::reset() noexcept {
  switch (type_) {
    case Type::String: s_.~basic_string(); break;
    case Type::Array: a_.~vector(); break;
    case Type::Object: o_.~vector(); break;
    default: break;
  }
  type_ = Type::Null;
  n_ = Number(0.0);
}

// Builds the copy directly in the union, so this value must not hold a live text, list or object:
// nothing is destroyed first and the old one would leak.
void Json::copyFrom(const Json& other) {
  switch (other.type_) {
    case Type::Null: break;
    case Type::Bool: b_ = other.b_; break;
    case Type::Number: n_ = other.n_; break;
    case Type::String: new (&s_) std::string(other.s_); break;
    case Type::Array: new (&a_) Array(other.a_); break;
    case Type::Object: new (&o_) Object(other.o_); break;
  }
  // Set after the member is built, so the type never names a member whose construction threw.
  type_ = other.type_;
}

// Has the same precondition as copyFrom: the union must hold nothing that needs destroying.
void Json::moveFrom(Json&& other) noexcept {
  switch (other.type_) {
    case Type::Null: break;
    case Type::Bool: b_ = other.b_; break;
    case Type::Number: n_ = other.n_; break;
    case Type::String: new (&s_) std::string(std::move(other.s_)); break;
    case Type::Array: new (&a_) Array(std::move(other.a_)); break;
    case Type::Object: new (&o_) Object(std::move(other.o_)); break;
  }
  type_ = other.type_;
  // A moved-from text or list is still a live object, so it is destroyed here and the source
  // becomes Null.
  other.reset();
}

// Compares numbers as doubles, so 0 equals -0 and NaN differs from itself. Objects compare as
// ordered lists: {"a":1,"b":2} and {"b":2,"a":1} are unequal.
bool operator==(const Json& x, const Json& y) {
  if (x.type_ != y.type_) return false;
  switch (x.type_) {
    case Json::Type::Null: return true;
    case Json::Type::Bool: return x.b_ == y.b_;
    case Json::Type::Number: return x.n_.get() == y.n_.get();
    case Json::Type::String: return x.s_ == y.s_;
    case Json::Type::Array: return x.a_ == y.a_;
    case Json::Type::Object: return x.o_ == y.o_;
  }
  return false;
}

void Json::set(std::string_view key, Json value) {
  // A value of another type is discarded and replaced by an empty object before the member is
  // added.
  if (!isObject()) *this = Json(Object{});
  if (Json* existing = find(key)) {
    *existing = std::move(value);
    return;
  }
  asObject().emplace_back(std::string(key), std::move(value));
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// Splits the code point into six-bit groups from the low end. U+00E9 gives C3 A9, and U+1F600
// gives F0 9F 98 80.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Also used for lone surrogates (generalised UTF-8).
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at p (strict: no overlongs, no
// surrogates, nothing above U+10FFFF), or 0 when it is malformed.
size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  // Tests the bound before the byte, so a sequence cut off by the end of the text counts as
  // malformed and nothing past the end is read.
  auto cont = [&](ptrdiff_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    // After E0 a second byte below A0 would encode something under U+0800, which fits in two
    // bytes; after ED one from A0 up would encode a surrogate.
    if (c == 0xE0 && p[1] < 0xA0) return 0;
    if (c == 0xED && p[1] >= 0xA0) return 0;
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    // The same kind of limit for four bytes: F0 needs at least 90 to reach U+10000, and F4 must
    // stay below 90 to end at U+10FFFF.
    if (c == 0xF0 && p[1] < 0x90) return 0;
    if (c == 0xF4 && p[1] >= 0x90) return 0;
    return 4;
  }
  return 0;
}

// How many bytes a decoder replaces by one U+FFFD at a malformed sequence:
// the lead byte and the continuation bytes that could still belong to it.
size_t malformedLength(const unsigned char* p, const unsigned char* end) {
  const unsigned char c = p[0];
  size_t expect = 0;
  // The range allowed for the next byte. Some lead bytes narrow it for the first continuation byte
  // only, and the loop widens it again after that.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    expect = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    expect = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    expect = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  size_t n = 1;
  for (size_t i = 0; i < expect; ++i) {
    if (p + n >= end) break;
    const unsigned char b = p[n];
    if (b < lo || b > hi) break;
    lo = 0x80;
    hi = 0xBF;
    ++n;
  }
  // At least 1, so callers always advance. E2 82 41 gives 2 and leaves the 41 to be read as a
  // letter; ED A0 80 gives 1 three times over, hence three replacement characters.
  return n;
}

// Bytes that stand for themselves inside a JSON string: printable ASCII
// other than the quote and the backslash.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  }
};
constexpr PlainBytes kPlain;

// Stops at a quote, a backslash, a control character or a byte from 80 up, which lets the reader
// and the writer copy whole runs at once.
inline const unsigned char* skipPlain(const unsigned char* p, const unsigned char* end) {
  while (p < end && kPlain.plain[*p]) ++p;
  return p;
}

// A cheap fingerprint of a key for the repeated-key filter.
unsigned keySlot(std::string_view s) {
  // Without this the first and last characters read below would not exist.
  if (s.empty()) return 0;
  // Equal keys always share a slot, but different keys may share one too. For "id" the sum is 62 +
  // 735 + 300 + 100 = 1197, and the low eight bits give 173.
  return (static_cast<unsigned>(s.size()) * 31u + static_cast<unsigned char>(s[0]) * 7u +
          static_cast<unsigned char>(s.back()) * 3u + static_cast<unsigned char>(s[s.size() / 2])) & 255u;
}

// One parser reads one text. The parse functions return false on failure and leave the reason in
// error_; the stacks are not unwound then, so a failed parser cannot be used again.
class Parser {
 public:
  explicit Parser(std::string_view text, size_t base = 0)
      : p_(reinterpret_cast<const unsigned char*>(text.data())), begin_(p_), end_(p_ + text.size()), base_(base) {}

  // Reads a single value without skipping white space on either side, so the text must begin with
  // the value itself. On failure the partly built value is dropped.
  JsonValueRead value(int depth) {
    JsonValueRead result;
    if (!parseValue(result.value, depth)) {
      result.error = error_;
      result.value = Json();
      return result;
    }
    result.ok = true;
    // Counted from the start of this text, without base_, unlike the offsets of errors.
    result.end = static_cast<size_t>(p_ - begin_);
    return result;
  }

  JsonParseResult run() {
    JsonParseResult result;
    // A leading byte order mark is skipped, yet begin_ stays in front of it, so error offsets
    // still include its three bytes.
    if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF) p_ += 3;
    skipSpace();
    if (!parseValue(result.value, 0)) {
      result.error = error_;
      result.value = Json();
      return result;
    }
    skipSpace();
    // The value must be the whole document: in "1 2" the second number is an error.
    if (p_ != end_) {
      fail("unexpected text after the end of the JSON value");
      result.error = error_;
      result.value = Json();
      return result;
    }
    result.ok = true;
    return result;
  }

 private:
  bool fail(const char* message) {
    // Keeps the first error only. The offset is taken from p_, so p_ has to stand at the problem
    // when this is called.
    if (error_.message.empty()) {
      error_.offset = base_ + static_cast<size_t>(p_ - begin_);
      error_.message = message;
    }
    return false;
  }

  void skipSpace() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool literal(const char* word, size_t n) {
    // What follows the word is not checked here; in "truex" the x is left for the caller, which
    // rejects it.
    if (static_cast<size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return fail("invalid literal");
    p_ += n;
    return true;
  }

  bool parseValue(Json& out, int depth) {
    if (p_ == end_) return fail("unexpected end of the text");
    switch (*p_) {
      case '{':
        // depth counts the containers around this value, so the container about to be opened is
        // one deeper.
        return parseObject(out, depth + 1);
      case '[':
        return parseArray(out, depth + 1);
      case '"':
        // The text is decoded inside the destination value, with no temporary string to move.
        return parseString(out.makeString());
      case 't':
        if (!literal("true", 4)) return false;
        out = Json(true);
        return true;
      case 'f':
        if (!literal("false", 5)) return false;
        out = Json(false);
        return true;
      case 'n':
        if (!literal("null", 4)) return false;
        out = Json(nullptr);
        return true;
      default:
        if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return parseNumber(out);
        return fail("unexpected character");
    }
  }

  // Walks the JSON grammar first and converts afterwards, so that the converter sees only spans
  // that are already valid JSON numbers.
  bool parseNumber(Json& out) {
    const unsigned char* start = p_;
    if (*p_ == '-') ++p_;
    if (p_ == end_) return fail("invalid number");
    // A leading zero stands alone. In "01" the number ends after the 0, and the caller then
    // refuses the 1.
    if (*p_ == '0') {
      ++p_;
    } else if (*p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    } else {
      return fail("invalid number");
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !(*p_ >= '0' && *p_ <= '9')) return fail("invalid number");
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !(*p_ >= '0' && *p_ <= '9')) return fail("invalid number");
      while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    double value = 0;
    const auto r = fast_float::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p_), value);
    // A well-formed number beyond the range of a double, such as 1e999, is not an error; the value
    // from_chars stored for it is kept.
    if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return fail("invalid number");
    out = Json(value);
    return true;
  }

  int hexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  bool readHex4(uint32_t& unit) {
    // Checked up front so the loop can read four digits without testing the end each time. p_
    // moves only once all four are valid.
    if (end_ - p_ < 4) return fail("incomplete \\u escape");
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      const int h = hexDigit(p_[i]);
      if (h < 0) return fail("invalid \\u escape");
      unit = unit * 16 + static_cast<uint32_t>(h);
    }
    p_ += 4;
    return true;
  }

  // Alternates between copying a plain run and handling the one byte that stopped it. Appends to
  // out, which the callers pass in empty.
  bool parseString(std::string& out) {
    ++p_;  // opening quote
    for (;;) {
      const unsigned char* run = p_;
      p_ = skipPlain(p_, end_);
      out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p_ - run));
      if (p_ == end_) return fail("unterminated string");
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      // Raw line breaks and tabs are refused too; JSON allows them in a string only as escapes.
      if (c < 0x20) return fail("control character inside a string");
      if (c >= 0x80) {
        const size_t n = utf8SequenceLength(p_, end_);
        if (n == 0) {
          out += kReplacement;
          p_ += malformedLength(p_, end_);
        } else {
          out.append(reinterpret_cast<const char*>(p_), n);
          p_ += n;
        }
        continue;
      }
      // Backslash escape.
      ++p_;
      if (p_ == end_) return fail("unterminated string");
      const unsigned char e = *p_++;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t unit = 0;
          if (!readHex4(unit)) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const unsigned char* save = p_;
            p_ += 2;
            uint32_t low = 0;
            if (!readHex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
              break;
            }
            p_ = save;  // the next escape stands on its own
          }
          appendUtf8(out, unit);
          break;
        }
        default:
          // Steps back so the error offset points at the bad escape letter and not past it.
          --p_;
          return fail("invalid escape in a string");
      }
    }
  }

  // Members and items are gathered on stacks shared by every level, each
  // parsed in place, and moved into a list of the exact size once their
  // container ends: a container costs one allocation however many entries
  // it has. The stacks are deques, so entries keep their place while
  // deeper levels push and pop.
  bool parseArray(Json& out, int depth) {
    if (depth > kMaxJsonDepth) return fail("the value is nested too deeply");
    ++p_;
    // Entries below this index belong to containers that are still open further out.
    const size_t base = items_.size();
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      out.makeArray();
      return true;
    }
    for (;;) {
      skipSpace();
      items_.emplace_back();
      // The new entry is parsed where it lies. Deeper arrays push onto the same deque meanwhile,
      // which does not invalidate this reference.
      if (!parseValue(items_.back(), depth)) return false;
      skipSpace();
      if (p_ == end_) return fail("unterminated array");
      if (*p_ == ',') {
        // No closing bracket is accepted right after a comma, because the next round must read a
        // value: "[1,]" fails on the bracket.
        ++p_;
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        // Deeper levels have removed their own entries by now, so everything from base to the end
        // belongs to this array.
        const auto first = items_.begin() + static_cast<std::ptrdiff_t>(base);
        Json::Array& list = out.makeArray();
        list.reserve(items_.size() - base);
        list.insert(list.end(), std::make_move_iterator(first), std::make_move_iterator(items_.end()));
        // Erasing at the back leaves the outer entries in place, and out may itself be one of
        // them.
        items_.erase(first, items_.end());
        return true;
      }
      return fail("expected , or ] in an array");
    }
  }

  bool parseObject(Json& out, int depth) {
    if (depth > kMaxJsonDepth) return fail("the value is nested too deeply");
    ++p_;
    const size_t base = members_.size();
    // 256 bits, one for each keySlot result. They are local to this call, so keys of nested
    // objects do not mix with these.
    uint64_t seen[4] = {0, 0, 0, 0};  // key fingerprints met so far
    skipSpace();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      out.makeObject();
      return true;
    }
    for (;;) {
      skipSpace();
      if (p_ == end_ || *p_ != '"') return fail("expected a key in an object");
      members_.emplace_back();
      Json::Member& member = members_.back();
      if (!parseString(member.first)) return false;
      skipSpace();
      if (p_ == end_ || *p_ != ':') return fail("expected : after a key");
      ++p_;
      skipSpace();
      if (!parseValue(member.second, depth)) return false;
      // A repeated key keeps its first place and takes the last value.
      const unsigned slot = keySlot(member.first);
      // The slot's upper two bits choose the word and its lower six the bit: slot 173 is bit 45 of
      // word 2.
      const uint64_t bit = uint64_t{1} << (slot & 63);
      // A clear bit proves the key new and skips the search. A set bit may come from a different
      // key, so the names are compared.
      if (seen[slot >> 6] & bit) {
        // The last member is the one just read, so the search stops before it.
        for (size_t i = base; i + 1 < members_.size(); ++i) {
          if (members_[i].first == member.first) {
            members_[i].second = std::move(member.second);
            // member refers to the entry removed here and must not be used below; the slot was
            // computed earlier for that reason.
            members_.pop_back();
            break;
          }
        }
      }
      seen[slot >> 6] |= bit;
      skipSpace();
      if (p_ == end_) return fail("unterminated object");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        const auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
        Json::Object& list = out.makeObject();
        list.reserve(members_.size() - base);
        list.insert(list.end(), std::make_move_iterator(first), std::make_move_iterator(members_.end()));
        members_.erase(first, members_.end());
        return true;
      }
      return fail("expected , or } in an object");
    }
  }

  std::deque<Json> items_;
  std::deque<Json::Member> members_;
  const unsigned char* p_;
  const unsigned char* begin_;
  const unsigned char* end_;
  size_t base_;
  JsonError error_;
};

}  // namespace

JsonParseResult parseJson(std::string_view text) { return Parser(text).run(); }

// base only shifts error offsets, and depth counts towards the nesting limit, so a value read
// piecemeal is held to the same limit as in a whole document.
JsonValueRead parseJsonValue(std::string_view text, size_t base, int depth) { return Parser(text, base).value(depth); }

// ---------------------------------------------------------------------------
// Writing

void appendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const unsigned char* run = p;
    p = skipPlain(p, end);
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    if (p == end) break;
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
      }
      continue;
    }
    // A surrogate held in generalised UTF-8.
    if (c == 0xED && end - p >= 3 && p[1] >= 0xA0 && p[1] <= 0xBF && (p[2] & 0xC0) == 0x80) {
      // Rebuilds the UTF-16 unit from its three bytes: ED A0 BD gives 0xD000 + 0x800 + 0x3D =
      // D83D.
      const uint32_t unit = 0xD000u | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      // A high and a low surrogate side by side are one character.
      if (unit <= 0xDBFF && end - p >= 6 && p[3] == 0xED && p[4] >= 0xB0 && p[4] <= 0xBF && (p[5] & 0xC0) == 0x80) {
        const uint32_t low = 0xD000u | ((p[4] & 0x3Fu) << 6) | (p[5] & 0x3Fu);
        // With ED B8 80 as the second half, DE00, the pair D83D DE00 becomes U+1F600 and is
        // written as four UTF-8 bytes.
        appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        p += 6;
        continue;
      }
      out += "\\u";
      out += kHex[(unit >> 12) & 15];
      out += kHex[(unit >> 8) & 15];
      out += kHex[(unit >> 4) & 15];
      out += kHex[unit & 15];
      p += 3;
      continue;
    }
    const size_t n = utf8SequenceLength(p, end);
    // Malformed bytes are replaced as in the reader, so the output is valid UTF-8 whatever the
    // input.
    if (n == 0) {
      out += kReplacement;
      p += malformedLength(p, end);
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
      p += n;
    }
  }
  out += '"';
}

// Markers fed to the hash for the structure of what is written.
enum : uint64_t { kHashBeginObject = 1, kHashEndObject, kHashBeginArray, kHashEndArray, kHashKey, kHashNull,
                  kHashTrue, kHashFalse, kHashNumber, kHashString, kHashShortString, kHashValueText };

namespace {

// The text of one value being hashed, kept for the next.
std::string& valueTextBuffer() {
  // Static so that its capacity is reused. Its content lasts only until the next hashed
  // valueByText or packedValue call.
  static std::string buffer;
  return buffer;
}

}  // namespace

void JsonWriter::separate() {
  // The comma in front of a member was already written with its key, so the value after a key gets
  // none.
  if (afterKey_) {
    afterKey_ = false;
  } else if (needComma_) {
    *out_ += ',';
  }
}

void JsonWriter::beginObject() {
  // The hash is fed first in each of these calls, and a writer without a text returns before out_
  // is touched.
  if (hasher_) {
    hasher_->addWord(uint64_t{kHashBeginObject});
    if (!out_) return;
  }
  separate();
  *out_ += '{';
  needComma_ = false;
}

void JsonWriter::endObject() {
  if (hasher_) {
    hasher_->addWord(uint64_t{kHashEndObject});
    if (!out_) return;
  }
  *out_ += '}';
  // The closed container is now an entry of the one around it. No stack of flags is needed, since
  // whatever comes next in the outer container must follow a comma.
  needComma_ = true;
}

void JsonWriter::beginArray() {
  if (hasher_) {
    hasher_->addWord(uint64_t{kHashBeginArray});
    if (!out_) return;
  }
  separate();
  *out_ += '[';
  needComma_ = false;
}

void JsonWriter::endArray() {
  if (hasher_) {
    hasher_->addWord(uint64_t{kHashEndArray});
    if (!out_) return;
  }
  *out_ += ']';
  needComma_ = true;
}

// Hashing uses the address of the name and not its characters, so these hashes can be compared
// only within one run, and the same name given to keyText hashes differently.
void JsonWriter::key(std::string_view name) {
  if (hasher_) {
    const auto at = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name.data()));
    // A name's place and length in one word: places lie below 2^47 and
    // the format's names are short, so the word is the name's alone and
    // above every tag.
    if (at < (uint64_t{1} << 47) && name.size() < (size_t{1} << 16)) {
      // The length fills bits 47 to 62, above the address, so the two parts never overlap.
      hasher_->addWord(at | (static_cast<uint64_t>(name.size()) << 47));
    } else {
      hasher_->addWord(uint64_t{kHashKey} ^ at);
      hasher_->addWord(name.size());
    }
    if (!out_) return;
  }
  writeKeyText(name);
}

void JsonWriter::keyText(std::string_view name) {
  if (hasher_) {
    hasher_->addWord(uint64_t{kHashKey});
    // The characters themselves are hashed because a run-time name may lie at a different address
    // each time.
    hasher_->addText(name);
    if (!out_) return;
  }
  writeKeyText(name);
}

void JsonWriter::writeKeyText(std::string_view name) {
  // Names of plain characters (all the format's own keys) go out in one
  // piece with their punctuation.
  bool plain = name.size() < 60;
  for (unsigned char c : name) plain = plain && kPlain.plain[c];
  if (plain) {
    // Room for the longest plain name, 59 bytes, with a comma, two quotes and a colon: 63 in all.
    char buf[64];
    size_t n = 0;
    if (needComma_) buf[n++] = ',';
    buf[n++] = '"';
    std::memcpy(buf + n, name.data(), name.size());
    n += name.size();
    buf[n++] = '"';
    buf[n++] = ':';
    out_->append(buf, n);
  } else {
    if (needComma_) *out_ += ',';
    appendJsonString(*out_, name);
    *out_ += ':';
  }
  afterKey_ = true;
  needComma_ = false;
}

void JsonWriter::null() {
  if (hasher_) {
    hasher_->addWord(uint64_t{kHashNull});
    if (!out_) return;
  }
  separate();
  *out_ += "null";
  needComma_ = true;
}

void JsonWriter::boolean(bool b) {
  if (hasher_) {
    hasher_->addWord(uint64_t{b ? kHashTrue : kHashFalse});
    if (!out_) return;
  }
  separate();
  *out_ += b ? "true" : "false";
  needComma_ = true;
}

void JsonWriter::number(double n) {
  if (hasher_) {
    // Every value that is not finite is written the same way.
    hasher_->addWord(uint64_t{std::isfinite(n) ? kHashNumber : kHashNull});
    // Minus zero equals zero but has different bits, so both are fed as 0.0 and hash alike.
    if (std::isfinite(n)) hasher_->addNumber(n == 0 ? 0.0 : n);
    if (!out_) return;
  }
  separate();
  if (std::isfinite(n)) {
    appendNumberText(*out_, n);
  } else {
    *out_ += "null";
  }
  needComma_ = true;
}

void JsonWriter::string(std::string_view s) {
  if (hasher_) {
    // Up to seven bytes of text leave the top byte of a little-endian word free for the length,
    // which keeps "a" apart from "a" followed by a zero byte.
    if (s.size() < 8) {
      // A short text and its length in one word.
      uint64_t w = 0;
      std::memcpy(&w, s.data(), s.size());
      hasher_->addWord(uint64_t{kHashShortString});
      hasher_->addWord(w | (static_cast<uint64_t>(s.size()) << 56));
    } else {
      hasher_->addWord(uint64_t{kHashString});
      hasher_->addText(s);
    }
    if (!out_) return;
  }
  separate();
  appendJsonString(*out_, s);
  needComma_ = true;
}

void JsonWriter::value(const Json& v) {
  switch (v.type()) {
    case Json::Type::Null:
      null();
      break;
    case Json::Type::Bool:
      boolean(v.asBool());
      break;
    case Json::Type::Number:
      number(v.asNumber());
      break;
    case Json::Type::String:
      string(v.asString());
      break;
    case Json::Type::Array:
      beginArray();
      for (const Json& item : v.asArray()) value(item);
      endArray();
      break;
    case Json::Type::Object:
      beginObject();
      for (const auto& [name, item] : v.asObject()) {
        // Member names belong to the value and not to the program, so they must go through keyText
        // and never through key.
        keyText(name);
        value(item);
      }
      endObject();
      break;
  }
}

void JsonWriter::valueByText(const Json& v) {
  if (!hasher_) {
    value(v);
    return;
  }
  std::string_view text;
  if (out_) {
    // Done before the start is noted, so that a separating comma stays out of the hashed text and
    // the hash does not depend on the value's position.
    separate();
    const size_t at = out_->size();
    // A fresh writer with no hasher: it starts without a pending comma and feeds nothing to the
    // hash while it writes.
    JsonWriter inner(*out_);
    inner.value(v);
    text = std::string_view(*out_).substr(at);
    // The inner writer tracked its own flags, so this one has to be told that a value was written.
    needComma_ = true;
  } else {
    std::string& buffer = valueTextBuffer();
    buffer.clear();
    JsonWriter inner(buffer);
    inner.value(v);
    text = buffer;
  }
  // The view may lead into *out_, so it is hashed before anything more is appended there.
  hasher_->addWord(uint64_t{kHashValueText});
  hasher_->addText(text);
}

void JsonWriter::packedValue(std::string_view packed) {
  if (!hasher_) {
    separate();
    unpackText(packed, *out_);
    needComma_ = true;
    return;
  }
  // Unpacked once into the shared buffer, which then serves both the hash and the output.
  std::string& buffer = valueTextBuffer();
  buffer.clear();
  unpackText(packed, buffer);
  hasher_->addWord(uint64_t{kHashValueText});
  hasher_->addText(buffer);
  if (!out_) return;
  separate();
  *out_ += buffer;
  needComma_ = true;
}

size_t utf16Length(std::string_view utf8) {
  // Every byte but a continuation byte (10xxxxxx) starts a character; a
  // four-byte character (lead 11110xxx) takes a surrogate pair. Counted
  // eight bytes at a time.
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  size_t units = 0;
  const char* p = utf8.data();
  size_t n = utf8.size();
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    // Eight ASCII bytes are eight units.
    if ((w & kHigh) == 0) {
      units += 8;
    } else {
      // Shifting left by one brings each byte's second bit under its top bit, so the mask keeps
      // bytes that begin with 10. Bits that spill into the next byte land low and are masked off.
      const uint64_t continuation = w & ~(w << 1) & kHigh;
      const uint64_t fourByteLead = w & (w << 1) & (w << 2) & (w << 3) & kHigh;
      // "abcd" followed by F0 9F 98 80 gives 8 - 3 + 1 = 6: four letters and a surrogate pair.
      // Bytes are judged singly, so a character split between two words is still counted right.
      units += 8 - static_cast<size_t>(__builtin_popcountll(continuation)) +
               static_cast<size_t>(__builtin_popcountll(fourByteLead));
    }
    p += 8;
    n -= 8;
  }
  for (; n > 0; --n, ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if ((c & 0xC0) != 0x80) ++units;
    // The second unit of a four-byte character; the line above counted the first.
    if (c >= 0xF0) ++units;
  }
  return units;
}

std::string toJsonText(const Json& v) {
  std::string out;
  JsonWriter(out).value(v);
  return out;
}

Json numberList(const std::optional<std::vector<double>>& numbers) {
  // A missing list gives null, while a list that is present but empty gives [].
  if (!numbers) return Json();
  Json::Array a;
  for (double v : *numbers) a.emplace_back(v);
  return Json(std::move(a));
}

}  // namespace qs
