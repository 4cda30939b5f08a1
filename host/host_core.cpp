#include "host_core.h"

#include <cstdio>

#include <glib.h>

#include "launch_file.h"

namespace qs::host {

std::optional<std::string> take_launch_file(PendingOpen& state) {
  std::lock_guard lock(state.mutex);
  std::optional<std::string> path = std::move(state.path);
  state.path.reset();
  if (!path) return std::nullopt;
  return read_sketch_text(*path);
}

std::string json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char ch : text) {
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
    auto text = take_launch_file(pending_);
    done({text ? ReplyValue(std::move(*text)) : ReplyValue(), std::nullopt});
    return;
  }
  done({{}, "command " + request.name + " not found"});
}

void HostCore::handle_service(const CommandRequest& request, ReplyFn done) {
  const CommandArgs& args = request.args;
  const std::string& name = request.name;
  if (name == "plugin:dialog|open") {
    const bool multiple = args.multiple;
    services_.open_dialog(args, [this, multiple, done = std::move(done)](std::optional<std::vector<std::string>> paths) {
      if (!paths || paths->empty()) return done({});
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
      if (it != listeners_.end()) it->second.erase(*args.handler);
      return done({});
    }
    listeners_[*args.event].insert(*args.handler);
    done({*args.handler, std::nullopt});
    // Sketch files that came before anyone listened go out now, in order.
    if (*args.event == kOpenSketchFileEvent) {
      while (!waiting_.empty() && has_listener(kOpenSketchFileEvent)) {
        std::string text = std::move(waiting_.front());
        waiting_.pop_front();
        services_.emit(kOpenSketchFileEvent, json_string(text));
      }
    }
    return;
  }
  // The file service.
  if (!args.path) return done({{}, "invalid args for " + name});
  const std::string& path = *args.path;
  if (name == "plugin:fs|write_text_file") {
    if (!scope_.allows(path, context::FileScope::Access::kWrite)) return done({{}, "forbidden path: " + path});
    if (!args.contents) return done({{}, "invalid args for " + name});
    GError* error = nullptr;
    if (!g_file_set_contents(path.c_str(), args.contents->data(), static_cast<gssize>(args.contents->size()), &error)) {
      std::string message = error->message;
      g_error_free(error);
      return done({{}, "failed to write " + path + ": " + message});
    }
    return done({});
  }
  // read_file and read_text_file give the bytes; the page decodes text.
  if (!scope_.allows(path, context::FileScope::Access::kRead)) return done({{}, "forbidden path: " + path});
  auto bytes = read_regular_file(path);
  if (!bytes) return done({{}, "failed to read " + path});
  done({std::move(*bytes), std::nullopt});
}

bool HostCore::has_listener(std::string_view event) const {
  auto it = listeners_.find(event);
  return it != listeners_.end() && !it->second.empty();
}

void HostCore::second_start(const std::vector<std::string>& args, std::string_view working_directory) {
  auto launch = find_launch_file(args);
  if (!launch) return;
  const std::string path = resolve_against(*launch, working_directory);
  auto text = read_sketch_text(path);
  if (!text) return;
  scope_.grant_read(path);
  if (has_listener(kOpenSketchFileEvent)) {
    services_.emit(kOpenSketchFileEvent, json_string(*text));
  } else {
    waiting_.push_back(std::move(*text));
  }
}

void HostCore::page_reset() { listeners_.clear(); }

}  // namespace qs::host
