/*
 * Builds a file part by part in a temporary file beside its target and renames that over the
 * target after the last part, so the target holds either its old bytes or all the new ones.
 * write_part keeps one entry per path in open_: part 0 starts it, and each later part must match
 * the entry's `next`. The last part sets the mode, syncs, closes and renames, in that order. A
 * write that fails goes through abandon, and its errno becomes words in write_failure_reason.
 */
#include "file_writes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib/gstdio.h>

namespace qs::host {

std::string write_failure_reason(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return "the folder does not exist";
    case EACCES:
    case EPERM: return "permission denied";
    case EROFS: return "the disk is read-only";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EFBIG: return "the file is too large for the disk";
    case EISDIR: return "a folder has that name";
    case ENAMETOOLONG: return "the name is too long";
    default: return "the file could not be written";
  }
}

namespace {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The mode a new file gets: readable and writable as the user's mask allows.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// The descriptor may be closed already, which write_part marks with -1. Afterwards the iterator
// and any reference into its entry are invalid.
void FileWrites::abandon(std::map<std::string, Open>::iterator it) {
  if (it->second.fd >= 0) ::close(it->second.fd);
  ::unlink(it->second.temp.c_str());
  open_.erase(it);
}

void FileWrites::abandon_all() {
  while (!open_.empty()) abandon(open_.begin());
}

std::optional<std::string> FileWrites::write_part(const std::string& path, int part, bool last, std::string_view bytes) {
  auto it = open_.find(path);
  if (part == 0) {
    // Part 0 for a path still being written starts over; the earlier temporary file goes.
    if (it != open_.end()) abandon(it);
    // A name that is a folder is refused before anything is made beside it.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return write_failure_reason(EISDIR);
    Open file;
    // In the target's own folder, because rename cannot move a file to another file system.
    file.temp = path + ".XXXXXX";
    file.fd = g_mkstemp_full(file.temp.data(), O_WRONLY | O_CLOEXEC, 0600);
    if (file.fd < 0) return write_failure_reason(errno);
    it = open_.emplace(path, std::move(file)).first;
  } else if (it == open_.end() || it->second.next != part) {
    if (it != open_.end()) abandon(it);
    return "the parts of the file came out of order";
  }
  Open& file = it->second;
  if (!write_all(file.fd, bytes)) {
    // Kept first, since the close and unlink in abandon may change errno.
    const int error = errno;
    abandon(it);
    return write_failure_reason(error);
  }
  ++file.next;
  if (!last) return std::nullopt;
  // On disk before it replaces what was there.
  if (::fchmod(file.fd, new_file_mode()) != 0 || ::fsync(file.fd) != 0 || ::close(file.fd) != 0) {
    const int error = errno;
    file.fd = -1;
    abandon(it);
    return write_failure_reason(error);
  }
  file.fd = -1;
  if (::rename(file.temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    abandon(it);
    return write_failure_reason(error);
  }
  open_.erase(it);
  return std::nullopt;
}

std::optional<std::string> write_whole_file(const std::string& path, std::string_view data) {
  FileWrites writes;
  return writes.write_part(path, 0, true, data);
}

}  // namespace qs::host
