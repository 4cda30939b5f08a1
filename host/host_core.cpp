/*
 * Answers the page's commands and hands it the sketch files of this start and later ones. handle
 * has service commands checked by name, window and origin before handle_service runs them, and
 * serves the program's own commands itself. The file commands reach only paths that scope_ was
 * granted before: the launch file, dialog choices, dropped files and the readable files of later
 * starts. A later start's file is sent at once when listeners_ has a handler for its event;
 * otherwise its JSON waits in waiting_ until the page listens.
 */
#include "host_core.h"

#include <cstdio>

#include <glib.h>

#include "launch_file.h"

namespace qs::host {

HandedFile read_handed_file(const std::string& path, std::string_view name) {
  if (!g_utf8_validate_len(name.data(), name.size(), nullptr)) return RefusedFile{display_name(name), ReadProblem::kBadName};
  auto read = read_sketch_file(path);
  if (read.content) return HandedText{std::string(name), std::move(*read.content)};
  return RefusedFile{std::string(name), read.problem};
}

HandedFile take_launch_file(PendingOpen& state) {
  // Held until the function returns, so a second caller waits for the read as well and then finds
  // no path.
  std::lock_guard lock(state.mutex);
  std::optional<std::string> path = std::move(state.path);
  // Moving from an optional leaves it engaged with a moved-from string; without the reset a second
  // call would read that as a path.
  state.path.reset();
  if (!path) return std::monostate{};
  return read_handed_file(*path, file_name_of(*path));
}

std::string refusal_json(const RefusedFile& refused) {
  return "{\"name\":" + json_string(refused.name) + ",\"problem\":" + json_string(problem_word(refused.problem)) + "}";
}

std::string handed_text_json(const HandedText& handed) {
  return "{\"name\":" + json_string(handed.name) + ",\"text\":" + json_string(handed.text) + "}";
}

namespace {

// The event's payload of a handed file: its text as a JSON string, or the
// refusal.
std::optional<std::string> payload_of(const HandedFile& handed) {
  if (const auto* text = std::get_if<HandedText>(&handed)) return handed_text_json(*text);
  if (const auto* refused = std::get_if<RefusedFile>(&handed)) return refusal_json(*refused);
  return std::nullopt;
}

}  // namespace

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char ch : text) {
    // As unsigned, bytes from 0x80 up stay above 0x20. Where char is signed they would be negative
    // and be escaped as control characters, which would break UTF-8 text.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

HostCore::HostCore(std::optional<std::string> launch_file, ShellServices& services) : services_(services) {
  // Granted before the move below, which takes the path out of launch_file.
  if (launch_file) scope_.grant_read(*launch_file);
  pending_.path = std::move(launch_file);
}

void HostCore::handle(const CommandRequest& request, ReplyFn done) {
  if (context::is_service_command(request.name)) {
    if (auto refused = context::check_command(request.name, request.window_label, request.origin)) {
      done({{}, std::move(refused)});
      return;
    }
    handle_service(request, std::move(done));
    return;
  }
  // The program's own commands; the page's arguments play no part.
  if (request.name == "take_launch_file") {
    HandedFile handed = take_launch_file(pending_);
    if (auto* text = std::get_if<HandedText>(&handed)) return done({std::move(*text), std::nullopt});
    if (const auto* refused = std::get_if<RefusedFile>(&handed)) return done({JsonText{refusal_json(*refused)}, std::nullopt});
    done({});
    return;
  }
  if (request.name == "copy_png") {
    if (!request.args.contents) return done({{}, "invalid args for copy_png"});
    std::string png = *request.args.contents;
    gsize length = 0;
    // Decodes over the base64 text itself. Four characters give at most three bytes, so the result
    // fits, and the resize below cuts off what is left of the text.
    if (!png.empty()) g_base64_decode_inplace(png.data(), &length);
    png.resize(length);
    if (!services_.copy_image(png)) return done({{}, "the picture could not be put on the clipboard"});
    return done({});
  }
  if (request.name == "print_sheet") {
    const double w = request.args.width.value_or(0), h = request.args.height.value_or(0);
    // Sheets of the paper table run from 3 to 36 inches a side.
    if (!(w >= 1 && w <= 100 && h >= 1 && h <= 100)) return done({{}, "invalid args for print_sheet"});
    print_sheet_ = std::pair{w, h};
    return done({});
  }
  done({{}, "command " + request.name + " not found"});
}

void HostCore::handle_service(const CommandRequest& request, ReplyFn done) {
  const CommandArgs& args = request.args;
  const std::string& name = request.name;
  if (name == "plugin:dialog|open") {
    // Copied because the answer may come after `args` is gone. The callback also keeps `this`, so
    // the core must outlive an open dialog.
    const bool multiple = args.multiple;
    services_.open_dialog(args, [this, multiple, done = std::move(done)](std::optional<std::vector<std::string>> paths) {
      if (!paths || paths->empty()) return done({});
      // Granted before the answer goes out, so the page can read the files as soon as it knows
      // their paths.
      for (const auto& p : *paths) scope_.grant_read(p);
      if (multiple) return done({std::move(*paths), std::nullopt});
      done({std::move(paths->front()), std::nullopt});
    });
    return;
  }
  if (name == "plugin:dialog|save") {
    services_.save_dialog(args, [this, done = std::move(done)](std::optional<std::string> path) {
      if (!path || path->empty()) return done({});
      scope_.grant_write(*path);
      done({std::move(*path), std::nullopt});
    });
    return;
  }
  if (name == "plugin:event|listen" || name == "plugin:event|unlisten") {
    if (!args.event || !args.handler) return done({{}, "invalid args for " + name});
    if (name == "plugin:event|unlisten") {
      auto it = listeners_.find(*args.event);
      // An unknown event or id is no error: the call succeeds and changes nothing.
      if (it != listeners_.end()) it->second.erase(*args.handler);
      return done({});
    }
    listeners_[*args.event].insert(*args.handler);
    done({*args.handler, std::nullopt});
    // Sketch files that came before anyone listened go out now, in order.
    if (*args.event == kOpenSketchFileEvent) {
      while (!waiting_.empty() && has_listener(kOpenSketchFileEvent)) {
        // Taken off the queue before it is sent, so a call that comes back into the core during
        // emit does not find the same file again.
        std::string payload = std::move(waiting_.front());
        waiting_.pop_front();
        services_.emit(kOpenSketchFileEvent, payload);
      }
    }
    return;
  }
  // The file service.
  if (!args.path) return done({{}, "invalid args for " + name});
  const std::string& path = *args.path;
  if (name == "plugin:fs|write_text_file" || name == "plugin:fs|write_file") {
    if (!scope_.allows(path, context::FileScope::Access::kWrite)) return done({{}, "forbidden path: " + path});
    if (!args.contents) return done({{}, "invalid args for " + name});
    std::optional<std::string> problem;
    if (name == "plugin:fs|write_text_file") {
      problem = write_whole_file(path, *args.contents);
    } else {
      // Bytes come in parts, each as base64 text.
      const double part = args.part.value_or(0);
      // The range is tested before the cast because 1e9 still fits an int and larger values may
      // not. A fraction is refused by the last test: 1.5 becomes 1, which differs.
      if (part < 0 || part > 1e9 || part != static_cast<int>(part)) return done({{}, "invalid args for " + name});
      std::string bytes = *args.contents;
      gsize length = 0;
      if (!bytes.empty()) g_base64_decode_inplace(bytes.data(), &length);
      bytes.resize(length);
      problem = writes_.write_part(path, static_cast<int>(part), args.last, bytes);
    }
    if (problem) return done({{}, "failed to write " + path + ": " + *problem});
    return done({});
  }
  // read_file and read_text_file give the bytes; the page decodes text.
  if (!scope_.allows(path, context::FileScope::Access::kRead)) return done({{}, "forbidden path: " + path});
  // A file over the size the page reads of it is refused before it is read.
  std::size_t max_bytes = kMaxFileBytes;
  // Compared as doubles before the cast, since a value such as 1e300 does not fit a size_t. A
  // negative limit, or one not below kMaxFileBytes, leaves the host's own in force.
  if (args.max_bytes && *args.max_bytes >= 0 && *args.max_bytes < static_cast<double>(kMaxFileBytes)) {
    max_bytes = static_cast<std::size_t>(*args.max_bytes);
  }
  auto read = read_file_checked(path, max_bytes);
  if (!read.content) return done({{}, "failed to read " + path + ": " + std::string(problem_word(read.problem))});
  done({std::move(*read.content), std::nullopt});
}

// An event whose last handler was removed keeps an empty set in the map, so finding the key is not
// enough.
bool HostCore::has_listener(std::string_view event) const {
  auto it = listeners_.find(event);
  return it != listeners_.end() && !it->second.empty();
}

void HostCore::second_start(const std::vector<std::string>& args, std::string_view working_directory) {
  auto launch = find_launch_file(args);
  if (!launch) return;
  const std::string path = resolve_against(*launch, working_directory);
  const HandedFile handed = read_handed_file(path, file_name_of(*launch));
  // Only a file that was read as text is granted; a refused one stays out of the page's reach.
  if (std::holds_alternative<HandedText>(handed)) scope_.grant_read(path);
  // Can be dereferenced unchecked: read_handed_file returns a text or a refusal, and payload_of
  // gives nothing only for the empty alternative.
  std::string payload = *payload_of(handed);
  if (has_listener(kOpenSketchFileEvent)) {
    services_.emit(kOpenSketchFileEvent, payload);
  } else {
    waiting_.push_back(std::move(payload));
  }
}

// waiting_ and the grants in scope_ stay, so files that are still queued go to the next page that
// listens.
void HostCore::page_reset() {
  listeners_.clear();
  writes_.abandon_all();
}

}  // namespace qs::host
