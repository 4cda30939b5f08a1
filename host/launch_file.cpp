#include "launch_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

namespace qs::host {

namespace {

// Full lower-case mapping of one character, as UTF-8. Apart from the
// language-dependent rules and the final sigma (neither can turn into an
// ASCII letter), only U+0130 maps to more than one character.
void append_lower(gunichar c, std::string& out) {
  if (c == 0x130) {
    out += "i\xCC\x87";
    return;
  }
  char buf[8];
  const gint n = g_unichar_to_utf8(g_unichar_tolower(c), buf);
  out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

bool names_sketch_file(std::string_view arg) {
  if (!g_utf8_validate(arg.data(), static_cast<gssize>(arg.size()), nullptr)) return false;
  std::string lower;
  lower.reserve(arg.size());
  const char* end = arg.data() + arg.size();
  for (const char* p = arg.data(); p < end; p = g_utf8_next_char(p)) append_lower(g_utf8_get_char(p), lower);
  return lower.size() >= kSketchExtension.size() && lower.compare(lower.size() - kSketchExtension.size(), kSketchExtension.size(), kSketchExtension) == 0;
}

std::optional<std::string> find_launch_file(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (names_sketch_file(args[i])) return args[i];
  }
  return std::nullopt;
}

std::string resolve_against(std::string_view path, std::string_view working_directory) {
  if (path.empty() || path.front() == '/' || working_directory.empty()) return std::string(path);
  std::string out(working_directory);
  if (out.back() != '/') out += '/';
  out += path;
  return out;
}

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes) {
  // Opened without blocking, so that a pipe or a device named like a
  // sketch file cannot hold the program up; then only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::vector<std::uint8_t>> result;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= max_bytes) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[65536];
    bool failed = false;
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) break;
      if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
        failed = true;  // the file grew past the limit while it was read
        break;
      }
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (!failed) result = std::move(bytes);
  }
  ::close(fd);
  return result;
}

std::optional<std::string> read_sketch_text(const std::string& path) {
  auto bytes = read_regular_file(path);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  if (!g_utf8_validate_len(text.data(), text.size(), nullptr)) return std::nullopt;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return text;
}

}  // namespace qs::host
