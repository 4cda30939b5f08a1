/*
 * Reads a drawing's JSON as a state machine, so a part may end at any byte. `feed` appends to the
 * held text and `step` moves from stage to stage until a character or the end of a value is still
 * to come. `valueEnd` finds where a value stops without parsing it, and only then is that slice
 * parsed; records go to the reviver, other values are checked and dropped. A failure is kept in
 * the stage and told by `finish`, which must come after the last part.
 */
#include "document/scene_reader.h"

#include <utility>

namespace qs {

namespace {

bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The characters a number or a literal name is read from.
bool scalarChar(char c) {
  // The set is loose on purpose: `nullx` or `1.5.3` is cut out as one slice, and the parser
  // decides what is wrong with it.
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' || c == '.';
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Text read and let go is dropped from the front of what is held once
// there is this much of it.
constexpr size_t kDropAfter = 1 << 18;

std::string notValid(const JsonError& error) {
  return "The drawing is not valid JSON (" + error.message + " at byte " + std::to_string(error.offset) + ").";
}

}  // namespace

SceneReader::SceneReader(Platform* platform) : platform_(platform), reviver_(std::make_unique<RecordReviver>(platform)) {}

SceneReader::~SceneReader() = default;

// After a failure further parts are ignored, so the first error is the one `finish` tells.
void SceneReader::feed(std::string_view part) {
  if (stage_ == Stage::Failed) return;
  held_.append(part);
  step(false);
}

void SceneReader::finish(ReviveDone done) {
  // With the end known no stage can wait any longer, so this leaves the stage at Whole, End or
  // Failed.
  if (stage_ != Stage::Failed) step(true);
  ReviveResult r;
  if (stage_ == Stage::Whole) {
    // Not an object: what the whole text is decides the error.
    const JsonParseResult parsed = parseJson(held_);
    // Assigning a new string gives the memory back, which `clear` need not do.
    held_ = std::string();
    r.error = parsed.ok ? "The drawing is not a JSON object." : notValid(parsed.error);
    done(std::move(r));
    return;
  }
  held_ = std::string();
  if (stage_ == Stage::Failed) {
    r.error = error_;
    done(std::move(r));
    return;
  }
  // A drawing without the key stays at Missing and is no error: the reviver then finishes with no
  // records.
  if (objects_ == Objects::NotList) {
    r.error = "The objects of the drawing are not a list.";
    done(std::move(r));
    return;
  }
  reviver_->keepLastOfEachId();
  reviver_->finish(std::move(done));
}

// The fresh reviver drops the records revived before the error, so a broken drawing gives no
// elements. The false returned lets `step` leave with `return fail(...)`.
bool SceneReader::fail(const JsonError& error) {
  error_ = notValid(error);
  stage_ = Stage::Failed;
  held_ = std::string();
  at_ = 0;
  reviver_ = std::make_unique<RecordReviver>(platform_);
  return false;
}

bool SceneReader::failAt(size_t at, const char* message) {
  JsonError e;
  // With 300000 bytes already dropped and `at` 12, the error is told at byte 300012 of the whole
  // text.
  e.offset = base_ + at;
  e.message = message;
  return fail(e);
}

void SceneReader::skipSpace() {
  while (at_ < held_.size() && space(held_[at_])) ++at_;
}

std::optional<size_t> SceneReader::valueEnd(bool ended) {
  const char first = held_[at_];
  // A scan position at or before `at_` means a new value. Otherwise the scan goes on where the
  // last part ended, so a long record fed in small parts is not scanned from its start again.
  if (scanned_ <= at_) {
    scanned_ = at_ + 1;
    scanDepth_ = first == '{' || first == '[' ? 1 : 0;
    scanInString_ = first == '"';
    scanEscape_ = false;
    if (!scanInString_ && scanDepth_ == 0) {
      // A number or a name, or a character no value starts with (the
      // reading says which).
      if (!scalarChar(first)) return at_ + 1;
    }
  }
  const bool container = first == '{' || first == '[';
  const bool string = first == '"';
  while (scanned_ < held_.size()) {
    const char c = held_[scanned_++];
    if (scanInString_) {
      if (scanEscape_) {
        scanEscape_ = false;
      } else if (c == '\\') {
        scanEscape_ = true;
      } else if (c == '"') {
        scanInString_ = false;
        if (string) return scanned_;
      }
      continue;
    }
    if (!container) {
      // The character that ends a scalar is not part of it, so the scan steps back. For `12,` the
      // comma is taken at index 2, `scanned_` becomes 3, and 2 is returned.
      if (!scalarChar(c)) return --scanned_;
      continue;
    }
    if (c == '"') {
      scanInString_ = true;
    } else if (c == '{' || c == '[') {
      ++scanDepth_;
    } else if ((c == '}' || c == ']') && --scanDepth_ == 0) {
      return scanned_;
    }
  }
  // An unclosed value runs to the end of the text, and the parser says what it lacks.
  if (ended) return held_.size();
  return std::nullopt;
}

void SceneReader::compact() {
  // Dropping waits until the text read is at least half of what is held, so an erase never moves
  // more bytes than it removes. With 1000000 bytes held, nothing goes at 300000 read; at 500000 it
  // does.
  if (at_ < kDropAfter || at_ * 2 < held_.size()) return;
  held_.erase(0, at_);
  base_ += at_;
  // A half-done scan moves along with the text. Without this `valueEnd` would go on from the wrong
  // byte.
  scanned_ = scanned_ > at_ ? scanned_ - at_ : 0;
  at_ = 0;
}

bool SceneReader::step(bool ended) {
  for (;;) {
    if (stage_ == Stage::Failed) return false;
    if (stage_ == Stage::Whole) return true;
    // Nothing may be dropped at Start: the byte order mark is looked for at the front of `held_`
    // on every pass, and Whole parses the text from its first byte.
    if (stage_ != Stage::Start) compact();
    // Whether a character is there to look at; at the end of the text the
    // stage says what is missing.
    const auto more = [&] {
      skipSpace();
      return at_ < held_.size();
    };
    switch (stage_) {
      case Stage::Start: {
        // The mark may itself arrive split, so fewer than three bytes cannot be judged until the
        // text has ended.
        if (held_.size() < kByteOrderMark.size() && !ended) return true;
        if (std::string_view(held_).substr(0, kByteOrderMark.size()) == kByteOrderMark) at_ = kByteOrderMark.size();
        if (!more()) {
          if (!ended) return true;
          stage_ = Stage::Whole;
          continue;
        }
        if (held_[at_] != '{') {
          // Anything but an object is read whole, for its error.
          stage_ = Stage::Whole;
          continue;
        }
        ++at_;
        stage_ = Stage::ObjectOpen;
        continue;
      }
      case Stage::ObjectOpen:
        if (!more()) {
          if (!ended) return true;
          return failAt(at_, "expected a key in an object");
        }
        if (held_[at_] == '}') {
          ++at_;
          stage_ = Stage::End;
        } else {
          stage_ = Stage::Key;
        }
        continue;
      case Stage::Key: {
        if (!more()) {
          if (!ended) return true;
          return failAt(at_, "expected a key in an object");
        }
        // A closing brace is accepted only by ObjectOpen, right after the opening one. After a
        // comma it fails here, which refuses `{"a":1,}`.
        if (held_[at_] != '"') return failAt(at_, "expected a key in an object");
        const std::optional<size_t> end = valueEnd(ended);
        if (!end) return true;
        JsonValueRead key = parseJsonValue(std::string_view(held_).substr(at_, *end - at_), base_ + at_, 0);
        if (!key.ok) return fail(key.error);
        key_ = key.value.asString();
        at_ += key.end;
        scanned_ = 0;
        stage_ = Stage::Colon;
        continue;
      }
      case Stage::Colon:
        if (!more()) {
          if (!ended) return true;
          return failAt(at_, "expected : after a key");
        }
        if (held_[at_] != ':') return failAt(at_, "expected : after a key");
        ++at_;
        stage_ = Stage::Value;
        continue;
      case Stage::Value: {
        if (!more()) {
          if (!ended) return true;
          return failAt(at_, "unexpected end of the text");
        }
        const bool objects = key_ == "objects";
        if (objects) {
          // A repeated key takes the last value.
          reviver_ = std::make_unique<RecordReviver>(platform_);
          objects_ = held_[at_] == '[' ? Objects::List : Objects::NotList;
        }
        // The list is entered, not scanned as one value. That is what lets its records be read one
        // by one.
        if (objects && held_[at_] == '[') {
          ++at_;
          stage_ = Stage::ItemsOpen;
          continue;
        }
        const std::optional<size_t> end = valueEnd(ended);
        if (!end) return true;
        const JsonValueRead value = parseJsonValue(std::string_view(held_).substr(at_, *end - at_), base_ + at_, 1);
        if (!value.ok) return fail(value.error);
        at_ += value.end;
        // Zero makes the next `valueEnd` start a new scan.
        scanned_ = 0;
        stage_ = Stage::AfterValue;
        continue;
      }
      case Stage::AfterValue:
        if (!more()) {
          if (!ended) return true;
          return failAt(at_, "unterminated object");
        }
        if (held_[at_] == ',') {
          ++at_;
          stage_ = Stage::Key;
        } else if (held_[at_] == '}') {
          ++at_;
          stage_ = Stage::End;
        } else {
          return failAt(at_, "expected , or } in an object");
        }
        continue;
      case Stage::ItemsOpen:
        if (!more()) {
          if (!ended) return true;
          return failAt(at_, "unexpected end of the text");
        }
        // An empty list closes here only. After a comma the stage is Item, where `]` starts no
        // value and the parse fails.
        if (held_[at_] == ']') {
          ++at_;
          stage_ = Stage::AfterValue;
        } else {
          stage_ = Stage::Item;
        }
        continue;
      case Stage::Item: {
        if (!more()) {
          if (!ended) return true;
          return failAt(at_, "unexpected end of the text");
        }
        const std::optional<size_t> end = valueEnd(ended);
        if (!end) return true;
        JsonValueRead item = parseJsonValue(std::string_view(held_).substr(at_, *end - at_), base_ + at_, 2);
        if (!item.ok) return fail(item.error);
        at_ += item.end;
        scanned_ = 0;
        reviver_->add(std::move(item.value));
        stage_ = Stage::AfterItem;
        continue;
      }
      case Stage::AfterItem:
        if (!more()) {
          if (!ended) return true;
          return failAt(at_, "unterminated array");
        }
        if (held_[at_] == ',') {
          ++at_;
          stage_ = Stage::Item;
        } else if (held_[at_] == ']') {
          ++at_;
          stage_ = Stage::AfterValue;
        } else {
          return failAt(at_, "expected , or ] in an array");
        }
        continue;
      case Stage::End:
        if (more()) return failAt(at_, "unexpected text after the end of the JSON value");
        // Spaces after the drawing are let go but still counted, so text found there later is
        // reported at its true offset.
        base_ += held_.size();
        held_.clear();
        at_ = 0;
        scanned_ = 0;
        return true;
      case Stage::Whole:
      case Stage::Failed:
        return stage_ != Stage::Failed;
    }
  }
}

}  // namespace qs
