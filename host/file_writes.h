// Files the page writes through the host: written beside their target and
// moved over it only once the last byte is on disk, so that a write that
// fails, or is never finished, leaves what was there.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qs::host {

class FileWrites {
 public:
  FileWrites() = default;
  FileWrites(const FileWrites&) = delete;
  FileWrites& operator=(const FileWrites&) = delete;
  ~FileWrites() { abandon_all(); }

  // Writes part `part` (0, 1, 2, … in order) of the file at `path`; the last
  // part moves the finished file into place. Nothing on success; otherwise
  // the reason in words ("the folder does not exist", "permission denied",
  // "the disk is full", …), and the write is abandoned.
  std::optional<std::string> write_part(const std::string& path, int part, bool last, std::string_view bytes);

  // Drops every unfinished write and its temporary file.
  void abandon_all();

  std::size_t unfinished() const { return open_.size(); }

 private:
  struct Open {
    int fd = -1;
    std::string temp;
    int next = 0;
  };
  void abandon(std::map<std::string, Open>::iterator it);
  std::map<std::string, Open> open_;
};

// The whole file at once, in one part.
std::optional<std::string> write_whole_file(const std::string& path, std::string_view data);

// The reason in words for a failed file operation's errno.
std::string write_failure_reason(int error);

}  // namespace qs::host
