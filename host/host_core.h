// The host's side of the page's bridge, without the window: the launch file
// kept for the page, the commands the page may call, the files those
// commands may reach, and the sketch files that later starts hand over.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "file_writes.h"
#include "launch_file.h"
#include "permissions.h"

namespace qs::host {

// The launch file's path, until the page takes it.
struct PendingOpen {
  std::mutex mutex;
  std::optional<std::string> path;
};

// A sketch file handed to the program that could not be read as one: its
// name and why.
struct RefusedFile {
  std::string name;
  ReadProblem problem = ReadProblem::kUnreadable;
  friend bool operator==(const RefusedFile&, const RefusedFile&) = default;
};

// A sketch file handed to the program, read as text: its name and text.
struct HandedText {
  std::string name;
  std::string text;
  friend bool operator==(const HandedText&, const HandedText&) = default;
};

// What a start handed over: nothing, the file's name and text, or the
// refusal.
using HandedFile = std::variant<std::monostate, HandedText, RefusedFile>;

// The launch file's text, or why it could not be read, once: the path is
// taken out first, so a second call gives nothing whether or not the read
// succeeded.
HandedFile take_launch_file(PendingOpen& state);

// The sketch file at `path`, named `name`, as a start hands it over. A
// name that is not UTF-8 text is refused under its display name
// (display_name) and the file is not read: the page could not name it.
HandedFile read_handed_file(const std::string& path, std::string_view name);

// The JSON the page gets for a refused file: {"name": …, "problem": …}.
std::string refusal_json(const RefusedFile& refused);

// The JSON of a file read as text: {"name": …, "text": …}.
std::string handed_text_json(const HandedText& handed);

// The event that carries a forwarded sketch file's name and text to the page.
inline constexpr std::string_view kOpenSketchFileEvent = "open-sketch-file";

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// The arguments of a page's command, as far as the granted commands use them.
struct CommandArgs {
  std::optional<std::string> path;          // file commands
  std::optional<double> max_bytes;          // read_file, read_text_file: a file larger is not read
  std::optional<std::string> contents;      // write_text_file; write_file: one part's bytes in base64
  std::optional<double> part;               // write_file: the part's number, from 0
  bool last = false;                        // write_file: the file's last part
  std::optional<double> width, height;      // print_sheet: the sheet in inches
  std::optional<std::string> event;         // listen, unlisten
  std::optional<double> handler;            // listen, unlisten: the page's id of its handler
  std::optional<std::string> default_path;  // save dialog
  std::optional<std::string> title;         // dialogs
  bool multiple = false, directory = false; // open dialog
  std::vector<DialogFilter> filters;        // dialogs
};

struct CommandRequest {
  std::string name;
  std::string window_label;  // the label of the calling window
  std::string origin;        // the origin of the calling page
  CommandArgs args;
};

// A JSON value given as its text.
struct JsonText {
  std::string json;
};

// A command's answer: null, a text, a list of texts, bytes, a number, a
// JSON value, or a handed file's name and text (as an object of the two).
using ReplyValue = std::variant<std::monostate, std::string, std::vector<std::string>, std::vector<std::uint8_t>, double, JsonText, HandedText>;

struct Reply {
  ReplyValue value;
  std::optional<std::string> error;  // the call fails with this text
};

using ReplyFn = std::function<void(Reply)>;

// What the window side provides: native dialogs and delivery of events to
// the page.
class ShellServices {
 public:
  virtual ~ShellServices() = default;
  // Calls `done` with the chosen paths, or nothing when cancelled.
  virtual void open_dialog(const CommandArgs& args, std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
  virtual void save_dialog(const CommandArgs& args, std::function<void(std::optional<std::string>)> done) = 0;
  // Puts a PNG picture on the system's clipboard; false when it is none.
  virtual bool copy_image(const std::string& png) = 0;
  // Sends `payload_json` to the page's handlers of `event`.
  virtual void emit(std::string_view event, const std::string& payload_json) = 0;
};

// The JSON text of a string.
std::string json_string(std::string_view text);

class HostCore {
 public:
  HostCore(std::optional<std::string> launch_file, ShellServices& services);

  // Answers one command of the page; `done` may be called later (dialogs).
  void handle(const CommandRequest& request, ReplyFn done);

  // A later start's arguments and working directory: the sketch file it
  // names goes to the page, its text or, when it cannot be read as one, its
  // name and why; now when the page listens for it and otherwise as soon
  // as it does.
  void second_start(const std::vector<std::string>& args, std::string_view working_directory);

  // A file dropped onto the window: the page may read it from now on.
  void grant_dropped(const std::string& path) { scope_.grant_read(path); }

  // The page was reloaded or left: its handlers are gone, and so are the
  // files it had not finished writing.
  void page_reset();

  // The sheet in inches the page said its next print is laid on, once.
  std::optional<std::pair<double, double>> take_print_sheet() { return std::exchange(print_sheet_, std::nullopt); }

  // How many sketch files (texts or refusals) wait for the page to listen.
  std::size_t waiting_files() const { return waiting_.size(); }

  context::FileScope& scope() { return scope_; }
  PendingOpen& pending() { return pending_; }

 private:
  void handle_service(const CommandRequest& request, ReplyFn done);
  bool has_listener(std::string_view event) const;

  PendingOpen pending_;
  ShellServices& services_;
  context::FileScope scope_;
  std::map<std::string, std::set<double>, std::less<>> listeners_;
  std::deque<std::string> waiting_;
  FileWrites writes_;
  std::optional<std::pair<double, double>> print_sheet_;
};

}  // namespace qs::host
