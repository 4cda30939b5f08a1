/*
 * Picks the sketch file out of a start's arguments by its ending, joins a relative path to a given
 * working directory, and reads files up to a size limit. All reading goes through
 * read_file_checked; the sketch reader adds the UTF-8 check on top. A failure comes back as empty
 * content with a ReadProblem, which problem_word turns into a fixed word. The functions share no
 * state.
 */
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
  // g_unichar_tolower returns a single character, so the pair of i and combining dot U+0307 (bytes
  // CC 87) is written out here.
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
  // Invalid bytes are replaced first, because g_utf8_next_char and g_utf8_get_char need valid
  // UTF-8.
  g_autofree char* text = g_utf8_make_valid(arg.data(), static_cast<gssize>(arg.size()));
  const std::string_view valid(text);
  std::string lower;
  lower.reserve(valid.size());
  const char* end = valid.data() + valid.size();
  for (const char* p = valid.data(); p < end; p = g_utf8_next_char(p)) append_lower(g_utf8_get_char(p), lower);
  // Only the argument is lowered, so kSketchExtension must itself be lower-case. The length test
  // comes first to keep the subtraction from wrapping.
  return lower.size() >= kSketchExtension.size() && lower.compare(lower.size() - kSketchExtension.size(), kSketchExtension.size(), kSketchExtension) == 0;
}

std::optional<std::string> find_launch_file(const std::vector<std::string>& args) {
  // Index 0 is the program's own name; the first match after it wins.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (names_sketch_file(args[i])) return args[i];
  }
  return std::nullopt;
}

// "a/b" against "/home/u" gives "/home/u/a/b"; dots such as "../" stay in the path unresolved.
std::string resolve_against(std::string_view path, std::string_view working_directory) {
  if (path.empty() || path.front() == '/' || working_directory.empty()) return std::string(path);
  std::string out(working_directory);
  if (out.back() != '/') out += '/';
  out += path;
  return out;
}

bool is_utf8(std::string_view text) {
  // GLib counts a NUL byte as invalid; UTF-8 does not.
  while (!text.empty()) {
    // A NUL never occurs inside a multi-byte character, so cutting there splits no valid one: "a",
    // NUL, "b" is checked as "a" and then "b".
    const auto nul = text.find('\0');
    const std::string_view part = text.substr(0, nul);
    if (!g_utf8_validate_len(part.data(), part.size(), nullptr)) return false;
    if (nul == std::string_view::npos) break;
    text.remove_prefix(nul + 1);
  }
  return true;
}

std::string_view problem_word(ReadProblem problem) {
  switch (problem) {
    case ReadProblem::kNotAFile: return "not-a-file";
    case ReadProblem::kTooLarge: return "too-large";
    case ReadProblem::kUnreadable: return "unreadable";
    case ReadProblem::kNotText: return "not-text";
    case ReadProblem::kBadName: return "bad-name";
    case ReadProblem::kNone: break;
  }
  return "";
}

FileRead<std::vector<std::uint8_t>> read_file_checked(const std::string& path, std::size_t max_bytes) {
  // Opened without blocking, so that a pipe or a device named like a
  // sketch file cannot hold the program up; then only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // A socket cannot be opened at all.
    struct stat st {};
    const bool other = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    return {std::nullopt, other ? ReadProblem::kNotAFile : ReadProblem::kUnreadable};
  }
  FileRead<std::vector<std::uint8_t>> result;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    result.problem = ReadProblem::kUnreadable;
  } else if (!S_ISREG(st.st_mode)) {
    result.problem = ReadProblem::kNotAFile;
  } else if (static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    result.problem = ReadProblem::kTooLarge;
  } else {
    std::vector<std::uint8_t> bytes;
    // The size from fstat is only a hint for the reservation; the loop reads to the end of the
    // file and checks the limit again before each append. A file of exactly max_bytes is accepted.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result.problem = ReadProblem::kUnreadable;
        break;
      }
      if (n == 0) break;
      if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
        result.problem = ReadProblem::kTooLarge;  // the file grew past the limit while it was read
        break;
      }
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // Bytes read before an error or past the limit are dropped, so content is never a partial
    // file.
    if (result.problem == ReadProblem::kNone) result.content = std::move(bytes);
  }
  ::close(fd);
  return result;
}

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes) {
  return read_file_checked(path, max_bytes).content;
}

FileRead<std::string> read_sketch_file(const std::string& path) {
  auto bytes = read_file_checked(path);
  if (!bytes.content) return {std::nullopt, bytes.problem};
  std::string text(bytes.content->begin(), bytes.content->end());
  if (!is_utf8(text)) return {std::nullopt, ReadProblem::kNotText};
  // The byte order mark is itself valid UTF-8, so it passes the check above and is cut only here.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  return {std::move(text), ReadProblem::kNone};
}

std::optional<std::string> read_sketch_text(const std::string& path) { return read_sketch_file(path).content; }

// "/a/b/" gives "b", while "/" keeps its one slash in the loop and gives an empty name.
std::string file_name_of(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The result is for showing only: bytes that are not valid text may be replaced, so it may no
// longer open the file.
std::string display_name(std::string_view name) {
  g_autofree char* shown = g_filename_display_name(std::string(name).c_str());
  return shown;
}

}  // namespace qs::host
