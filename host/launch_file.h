// The launch-file rule: which argument of a start names the sketch file to
// open, and how the host reads such a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::host {

inline constexpr std::string_view kSketchExtension = ".quilorasketch";

// The largest file the host reads for the page: sketch files and the files
// the page reads through the file commands.
inline constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

// Whether the full Unicode lower case of `arg` ends with ".quilorasketch".
// Bytes that are not valid UTF-8 count as replacement characters, so a
// name that is not UTF-8 text still names a sketch file by its ending.
bool names_sketch_file(std::string_view arg);

// The first argument after argument 0 that names a sketch file, exactly as
// written; nothing when there is none.
std::optional<std::string> find_launch_file(const std::vector<std::string>& args);

// The path a later start meant: relative paths are taken from that start's
// working directory.
std::string resolve_against(std::string_view path, std::string_view working_directory);

// Whether `text` is valid UTF-8 (NUL included), as a browser decodes it:
// no stray or cut sequences, no overlong forms, no surrogates, nothing
// past U+10FFFF.
bool is_utf8(std::string_view text);

// Why a file was not read.
enum class ReadProblem {
  kNone,
  kNotAFile,    // a folder, a device, a pipe or a socket
  kTooLarge,    // over the limit
  kUnreadable,  // missing, not allowed, or the read failed
  kNotText,     // not valid UTF-8 (sketch files only)
  kBadName,     // a file name that is not valid UTF-8 (sketch files only)
};

// The word the page knows a problem by: "not-a-file", "too-large",
// "unreadable", "not-text", "bad-name".
std::string_view problem_word(ReadProblem problem);

template <typename T>
struct FileRead {
  std::optional<T> content;
  ReadProblem problem = ReadProblem::kNone;
};

// The whole content of a regular file of at most `max_bytes` bytes, or why
// there is none: folders, devices and pipes are no files, a larger file is
// too large, and a missing file or a failed read is unreadable.
FileRead<std::vector<std::uint8_t>> read_file_checked(const std::string& path, std::size_t max_bytes = kMaxFileBytes);

std::optional<std::vector<std::uint8_t>> read_regular_file(const std::string& path, std::size_t max_bytes = kMaxFileBytes);

// A sketch file's text: its bytes when they are valid UTF-8, with one
// leading byte-order mark dropped; otherwise why it cannot be read as such.
FileRead<std::string> read_sketch_file(const std::string& path);

std::optional<std::string> read_sketch_text(const std::string& path);

// The name of the file a path names: the part after its last "/".
std::string file_name_of(std::string_view path);

// A file name as it is shown: bytes that are not UTF-8 become replacement
// characters, as the toolkit's display names have them.
std::string display_name(std::string_view name);

}  // namespace qs::host
