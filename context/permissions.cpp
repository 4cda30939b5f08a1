/*
 * Decides what a call from the page may do. A command passes only if its name, window and origin
 * all match exactly; file paths are checked separately, against sets filled by earlier grants.
 * Grants and checks put paths through the same normal form, so different spellings of one file
 * meet in one entry, and a mutex guards the sets.
 */
#include "permissions.h"

#include "serve_asset.h"

#include <filesystem>
#include <system_error>

namespace qs::context {

bool is_service_command(std::string_view name) { return name.substr(0, 7) == "plugin:"; }

std::optional<std::string> check_command(std::string_view name, std::string_view window_label, std::string_view origin) {
  bool granted = false;
  for (std::string_view c : kGrantedCommands) granted = granted || c == name;
  if (granted && window_label == kMainWindowLabel && origin == kPageOrigin) return std::nullopt;
  return "Command " + std::string(name) + " not allowed by ACL";
}

std::string FileScope::normal_form(std::string_view path) {
  // An empty result means that there is no usable path; grants drop it and checks refuse it.
  if (path.empty()) return {};
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec) return {};
  // Also works for a file not created yet: its existing part is resolved on disk, the rest only as
  // text.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(p, ec);
  if (ec) return p.lexically_normal().string();
  return canonical.string();
}

void FileScope::grant_read(std::string_view path) {
  std::string key = normal_form(path);
  if (key.empty()) return;
  std::lock_guard lock(mutex_);
  readable_.insert(key);
}

void FileScope::grant_write(std::string_view path) {
  std::string key = normal_form(path);
  if (key.empty()) return;
  std::lock_guard lock(mutex_);
  readable_.insert(key);
  writable_.insert(key);
}

bool FileScope::allows(std::string_view path, Access access) const {
  std::string key = normal_form(path);
  if (key.empty()) return false;
  std::lock_guard lock(mutex_);
  const auto& set = access == Access::kWrite ? writable_ : readable_;
  return set.count(key) != 0;
}

}  // namespace qs::context
