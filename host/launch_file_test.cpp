// The launch-file rule and the host's reading of sketch files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "launch_file.h"

namespace fs = std::filesystem;
using namespace qs::host;

// Checks the launch-file rule and the reading of sketch files against tables of inputs and real
// files. The plain tests call the functions directly, while the fixture's tests put bytes into a
// temporary folder and read them back by path. Where a file is refused, the tests see only an
// empty optional, since the two readers used here give no reason. The folder is removed after each
// test, so a test has to create the files it reads.
TEST(LaunchFile, TheFirstArgumentAfterTheProgramThatNamesASketchFile) {
  using Args = std::vector<std::string>;
  // The hex escapes that come before "etch" end their literal there, because "\xAAe" would be read
  // as one longer escape. The first KELVIN SIGN case fails for its extra "e": it lower-cases to
  // "quiloraseketch".
  const std::vector<std::pair<Args, std::optional<std::string>>> cases = {
      {{"/usr/bin/quilora-sketch"}, std::nullopt},
      {{}, std::nullopt},
      {{"/opt/odd.quilorasketch"}, std::nullopt},  // argument 0 never counts
      {{"prog", "a.quilorasketch"}, "a.quilorasketch"},
      {{"prog", "--flag", "b.quilorasketch", "c.quilorasketch"}, "b.quilorasketch"},
      {{"prog", "Plan.QUILORASKETCH"}, "Plan.QUILORASKETCH"},
      {{"prog", "Plan.QuiloraSketch"}, "Plan.QuiloraSketch"},
      {{"prog", ".quilorasketch"}, ".quilorasketch"},
      {{"prog", "quilorasketch"}, std::nullopt},
      {{"prog", "a.quilorasketch "}, std::nullopt},
      {{"prog", "a.quilorasketch.bak"}, std::nullopt},
      {{"prog", "a.quilorasketc"}, std::nullopt},
      {{"prog", ""}, std::nullopt},
      // KELVIN SIGN lower-cases to "k".
      {{"prog", "x.quilorase\xE2\x84\xAA" "etch"}, std::nullopt},
      {{"prog", "x.quilORAS\xE2\x84\xAA" "etch"}, "x.quilORAS\xE2\x84\xAA" "etch"},
      // Capital I with dot lower-cases to "i" and a combining dot: no match.
      {{"prog", "x.QU\xC4\xB0LORASKETCH"}, std::nullopt},
      // Bytes that are not UTF-8 count as replacement characters: the
      // ending still names a sketch file, as written.
      {{"prog", "bad\xFF.quilorasketch", "good.quilorasketch"}, "bad\xFF.quilorasketch"},
      {{"prog", "bad.quilorasketc\xFF", "good.quilorasketch"}, "good.quilorasketch"},
      {{"prog", "bad.quilorasketch\xFF", "good.quilorasketch"}, "good.quilorasketch"},
      {{"prog", "\xC3\x89t\xC3\xA9/\xC3\x89T\xC3\x89.QUILORASKETCH"}, "\xC3\x89t\xC3\xA9/\xC3\x89T\xC3\x89.QUILORASKETCH"},
  };
  for (const auto& [args, expected] : cases) {
    // An empty argument list has no args[1] to print, so the label is chosen by size.
    EXPECT_EQ(find_launch_file(args), expected) << (args.size() > 1 ? args[1] : "(no argument)");
  }
}

// The folder may end with a slash or not, and the result has a single one either way. An absolute
// path ignores the folder, and an empty folder leaves the path as it was.
TEST(LaunchFile, RelativePathsOfALaterStartAreItsOwn) {
  EXPECT_EQ(resolve_against("a.quilorasketch", "/home/u/docs"), "/home/u/docs/a.quilorasketch");
  EXPECT_EQ(resolve_against("sub/a.quilorasketch", "/home/u/docs/"), "/home/u/docs/sub/a.quilorasketch");
  EXPECT_EQ(resolve_against("/abs/a.quilorasketch", "/home/u"), "/abs/a.quilorasketch");
  EXPECT_EQ(resolve_against("a.quilorasketch", ""), "a.quilorasketch");
}

class SketchReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("qs-read-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string write(const char* name, const std::string& bytes) {
    // The stream is a temporary that is destroyed at the end of this statement, so the bytes are
    // flushed and the file closed before its path is returned. Binary mode keeps "\r\n" as given.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(SketchReadTest, TextAsStoredWithoutALeadingByteOrderMark) {
  EXPECT_EQ(read_sketch_text(write("plain", "{\"scene\":null}\r\n")), "{\"scene\":null}\r\n");
  EXPECT_EQ(read_sketch_text(write("bom", "\xEF\xBB\xBF{\"a\":\"\xC3\xA9\"}")), "{\"a\":\"\xC3\xA9\"}");
  // Only one mark is dropped: of seven bytes, the last four remain.
  EXPECT_EQ(read_sketch_text(write("two-boms", "\xEF\xBB\xBF\xEF\xBB\xBFx")), "\xEF\xBB\xBFx");
  EXPECT_EQ(read_sketch_text(write("empty", "")), "");
  EXPECT_EQ(read_sketch_text(write("bom-only", "\xEF\xBB\xBF")), "");
}

TEST(Utf8, ValidAsABrowserDecodesIt) {
  // The length 3 is given because a view made from a plain literal would stop at the NUL. The last
  // two are U+10FFFF, the highest code point, and U+FFFE, which is no character but is still
  // validly encoded.
  for (std::string_view ok : {std::string_view(""), std::string_view("caf\xC3\xA9"), std::string_view("a\0b", 3),
                              std::string_view("\xF4\x8F\xBF\xBF"), std::string_view("\xEF\xBF\xBE")}) {
    EXPECT_TRUE(is_utf8(ok)) << ok;
  }
  // In order: a lead byte with nothing after it, an overlong "/", the surrogate U+D800, U+110000,
  // a sequence cut short, a stray continuation byte, and a byte UTF-8 has no use for.
  for (std::string_view bad : {"caf\xE9", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80", "\xFF"}) {
    EXPECT_FALSE(is_utf8(bad)) << bad;
  }
}

TEST_F(SketchReadTest, NothingForWhatIsNotAReadableUtf8File) {
  EXPECT_EQ(read_sketch_text(write("latin1", "caf\xE9")), std::nullopt);
  EXPECT_EQ(read_sketch_text(write("cut", "\xE2\x82")), std::nullopt);
  EXPECT_EQ(read_sketch_text((dir_ / "missing").string()), std::nullopt);
  EXPECT_EQ(read_sketch_text(dir_.string()), std::nullopt);
  EXPECT_EQ(read_sketch_text("/dev/zero"), std::nullopt);
  // A pipe is not read, and does not hold the caller up.
  const std::string fifo = (dir_ / "pipe.quilorasketch").string();
  // Nobody opens this pipe for writing, so a plain blocking open for reading would wait here and
  // hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_sketch_text(fifo), std::nullopt);
  // Unreadable.
  const std::string locked = write("locked", "{}");
  fs::permissions(locked, fs::perms::none);
  // Root can read a file whatever its permission bits say, so the check only means something for
  // other users.
  if (::geteuid() != 0) {
    EXPECT_EQ(read_sketch_text(locked), std::nullopt);
  }
}

TEST_F(SketchReadTest, FilesOverTheLimitAreNotRead) {
  // The limit itself is allowed: five bytes pass with a limit of 5, six do not.
  EXPECT_EQ(read_regular_file(write("small", "12345"), 5), (std::vector<std::uint8_t>{'1', '2', '3', '4', '5'}));
  EXPECT_EQ(read_regular_file(write("six", "123456"), 5), std::nullopt);
  // A sparse file just over the program's limit.
  const std::string huge = (dir_ / "huge.quilorasketch").string();
  std::ofstream(huge).close();
  // Growing the file writes no data, so 268435457 bytes cost next to no disk space. The file must
  // exist first, hence the stream opened and closed above.
  fs::resize_file(huge, kMaxFileBytes + 1);
  EXPECT_EQ(read_sketch_text(huge), std::nullopt);
}
