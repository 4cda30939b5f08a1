// What the page may ask of the desktop program: the commands it is granted,
// from which window and origin, and the files the file commands may touch.
#pragma once

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qs::context {

// The commands of the shell's services the page calls, each granted to the
// window "main" and the program's own pages only.
inline constexpr std::string_view kGrantedCommands[] = {
    "plugin:dialog|open", "plugin:dialog|save",           "plugin:event|listen",     "plugin:event|unlisten",
    "plugin:fs|read_file", "plugin:fs|read_text_file", "plugin:fs|write_text_file", "plugin:fs|write_file",
};

inline constexpr std::string_view kMainWindowLabel = "main";

// Services' commands carry the "plugin:" prefix; every other name is one of
// the program's own and goes to the host's command handler.
bool is_service_command(std::string_view name);

// Nothing when the call may go on; otherwise the text the page's call fails
// with, "Command <name> not allowed by ACL".
std::optional<std::string> check_command(std::string_view name, std::string_view window_label, std::string_view origin);

// The files the page's file commands may reach: only paths that the program
// itself handed to the page during this run, through its open and save
// dialogs, a drop, or a sketch file named at a start. Reads are allowed on
// every such path, writes only on paths the save dialog returned.
class FileScope {
 public:
  enum class Access { kRead, kWrite };

  void grant_read(std::string_view path);
  void grant_write(std::string_view path);
  bool allows(std::string_view path, Access access) const;

  // The form a path is compared in: absolute, with "." and ".." parts
  // resolved and every symbolic link of its existing part followed.
  static std::string normal_form(std::string_view path);

 private:
  mutable std::mutex mutex_;
  std::set<std::string> readable_;
  std::set<std::string> writable_;
};

}  // namespace qs::context
