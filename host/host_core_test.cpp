// The host's side of the bridge: the launch file taken once, the commands
// the page may call, the files those reach, and forwarded sketch files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host_core.h"

namespace fs = std::filesystem;
using namespace qs::host;

namespace {

// Dialogs that answer what the test set, and events recorded.
class FakeServices : public ShellServices {
 public:
  std::optional<std::vector<std::string>> open_answer;
  std::optional<std::string> save_answer;
  std::vector<std::pair<std::string, std::string>> emitted;
  std::vector<CommandArgs> dialogs;

  // Answers before it returns, unlike a real dialog may; call() depends on that to have its reply
  // in hand.
  void open_dialog(const CommandArgs& args, std::function<void(std::optional<std::vector<std::string>>)> done) override {
    dialogs.push_back(args);
    done(open_answer);
  }
  void save_dialog(const CommandArgs& args, std::function<void(std::optional<std::string>)> done) override {
    dialogs.push_back(args);
    done(save_answer);
  }
  void emit(std::string_view event, const std::string& payload) override { emitted.emplace_back(event, payload); }
  std::vector<std::string> copied;
  bool copy_image(const std::string& png) override {
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    if (png.rfind("\x89PNG", 0) != 0) return false;
    copied.push_back(png);
    return true;
  }
};

// Gives each test a fresh folder and its own services_, whose answers a test sets before it makes
// the call that asks for them.
class HostCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests of one run share this name, so TearDown has to remove the folder before the next test
    // begins.
    dir_ = fs::temp_directory_path() / ("qs-core-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "elsewhere");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // `name` may lead into a subfolder, as "elsewhere/one.quilorasketch" does, but that folder must
  // exist: the stream does not create it and its failure is not reported here.
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }

  // Sends a command with the window label and origin that pass the check. The reply starts out as
  // the error "no answer", so a command that never calls back fails the tests that expect success.
  // The callback writes to a local variable and must therefore run before handle returns.
  Reply call(HostCore& core, const std::string& name, CommandArgs args = {}) {
    Reply out{{}, "no answer"};
    core.handle({name, "main", "quilora://app", std::move(args)}, [&](Reply r) { out = std::move(r); });
    return out;
  }

  // Any other kind of answer gives nothing, so a wrong kind shows up as a failed comparison rather
  // than as an exception from std::get.
  static std::optional<std::string> text(const Reply& r) {
    if (const auto* s = std::get_if<std::string>(&r.value)) return *s;
    return std::nullopt;
  }

  // The text of a handed file, and its name.
  static std::optional<HandedText> handed(const Reply& r) {
    if (const auto* h = std::get_if<HandedText>(&r.value)) return *h;
    return std::nullopt;
  }

  static CommandArgs path_args(const std::string& path) {
    CommandArgs a;
    a.path = path;
    return a;
  }

  static CommandArgs listen_args(std::string_view event, double id) {
    CommandArgs a;
    a.event = std::string(event);
    a.handler = id;
    return a;
  }

  fs::path dir_;
  FakeServices services_;
};

}  // namespace

TEST_F(HostCoreTest, TheLaunchFileIsGivenOnce) {
  // The file begins with a UTF-8 byte order mark, which the expected text below lacks: the page
  // gets the text without it.
  HostCore core(write("a.quilorasketch", "\xEF\xBB\xBF{\"scene\":null}"), services_);
  Reply first = call(core, "take_launch_file");
  EXPECT_EQ(first.error, std::nullopt);
  EXPECT_EQ(handed(first), (HandedText{"a.quilorasketch", "{\"scene\":null}"}));
  Reply second = call(core, "take_launch_file");
  EXPECT_EQ(second.error, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(second.value));
}

TEST_F(HostCoreTest, TheLaunchFileThatCannotBeReadIsRefusedByNameAndGoneAsWell) {
  // The byte E9 at the end opens a UTF-8 sequence that never continues, so the content is not
  // valid text.
  const std::string path = write("bad.quilorasketch", "caf\xE9");
  HostCore core(path, services_);
  Reply first = call(core, "take_launch_file");
  EXPECT_EQ(first.error, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<JsonText>(first.value));
  EXPECT_EQ(std::get<JsonText>(first.value).json, "{\"name\":\"bad.quilorasketch\",\"problem\":\"not-text\"}");
  // The same path now holds readable text. A null answer after this shows that the path was
  // forgotten, not that a second read failed.
  write("bad.quilorasketch", "{}");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(call(core, "take_launch_file").value));
}

TEST_F(HostCoreTest, EveryLaunchFileThatCannotBeReadSaysWhy) {
  fs::create_directories(dir_ / "folder.quilorasketch");
  const std::string fifo = (dir_ / "pipe.quilorasketch").string();
  // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = write("huge.quilorasketch", "");
  // Sets the length without writing the bytes; one byte over the limit is enough to be too large.
  fs::resize_file(huge, kMaxFileBytes + 1);
  // Each path is paired with the exact JSON the page gets. /dev/zero never ends, so it has to be
  // refused for its kind and not after reading it. The name shown is the last part of the path.
  const struct {
    std::string path;
    std::string json;
  } cases[] = {
      {(dir_ / "folder.quilorasketch").string(), R"({"name":"folder.quilorasketch","problem":"not-a-file"})"},
      {fifo, R"({"name":"pipe.quilorasketch","problem":"not-a-file"})"},
      {"/dev/zero", R"({"name":"zero","problem":"not-a-file"})"},
      {huge, R"({"name":"huge.quilorasketch","problem":"too-large"})"},
      {(dir_ / "missing.quilorasketch").string(), R"({"name":"missing.quilorasketch","problem":"unreadable"})"},
      {write("latin1.quilorasketch", "caf\xE9"), R"({"name":"latin1.quilorasketch","problem":"not-text"})"},
      // A name that is not UTF-8, shown with a replacement character.
      {write("caf\xE9.quilorasketch", "{\"scene\":null}"), "{\"name\":\"caf\xEF\xBF\xBD.quilorasketch\",\"problem\":\"bad-name\"}"},
  };
  for (const auto& c : cases) {
    // A new core for each case, because a core gives its launch file only once.
    HostCore core(c.path, services_);
    Reply r = call(core, "take_launch_file");
    ASSERT_TRUE(std::holds_alternative<JsonText>(r.value)) << c.path;
    EXPECT_EQ(std::get<JsonText>(r.value).json, c.json) << c.path;
  }
}

TEST_F(HostCoreTest, AnEmptyLaunchFileGivesTheEmptyText) {
  HostCore core(write("e.quilorasketch", ""), services_);
  // An empty file is still a handed text with a name; null is kept for no file at all.
  EXPECT_EQ(handed(call(core, "take_launch_file")), (HandedText{"e.quilorasketch", ""}));
}

TEST_F(HostCoreTest, NoLaunchFileGivesNull) {
  HostCore core(std::nullopt, services_);
  // The path argument must have no effect: the command looks only at the path the core was started
  // with.
  Reply r = call(core, "take_launch_file", path_args("/etc/passwd"));
  EXPECT_EQ(r.error, std::nullopt);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(r.value));
}

TEST_F(HostCoreTest, APictureForTheClipboardArrivesAsItsBytes) {
  HostCore core(std::nullopt, services_);
  CommandArgs png;
  png.contents = "iVBORw0K";  // "\x89PNG\r\n"
  EXPECT_EQ(call(core, "copy_png", png).error, std::nullopt);
  EXPECT_EQ(services_.copied, (std::vector<std::string>{"\x89PNG\r\n"}));
  CommandArgs text;
  // Well-formed arguments whose bytes lack the start that FakeServices asks for, so the failure
  // comes from the clipboard step and not from the argument check.
  text.contents = "aGVsbG8=";
  EXPECT_EQ(call(core, "copy_png", text).error, "the picture could not be put on the clipboard");
  // Without contents the call ends before the clipboard is tried.
  EXPECT_EQ(call(core, "copy_png").error, "invalid args for copy_png");
}

TEST_F(HostCoreTest, ThePrintSheetIsKeptForTheNextPrintOnly) {
  HostCore core(std::nullopt, services_);
  EXPECT_EQ(core.take_print_sheet(), std::nullopt);
  CommandArgs sheet;
  sheet.width = 11;
  sheet.height = 8.5;
  EXPECT_EQ(call(core, "print_sheet", sheet).error, std::nullopt);
  EXPECT_EQ(core.take_print_sheet(), (std::pair{11.0, 8.5}));
  // The first take emptied the stored sheet, so a later print does not inherit it.
  EXPECT_EQ(core.take_print_sheet(), std::nullopt);
  // One side of zero, one negative and one far over 100: each pair has a single bad side, and that
  // is enough to refuse the sheet.
  for (auto [w, h] : {std::pair{0.0, 8.5}, std::pair{11.0, -1.0}, std::pair{1e9, 5.0}}) {
    CommandArgs bad;
    bad.width = w;
    bad.height = h;
    EXPECT_EQ(call(core, "print_sheet", bad).error, "invalid args for print_sheet") << w << " " << h;
  }
  EXPECT_EQ(call(core, "print_sheet").error, "invalid args for print_sheet");
  // None of the refused sizes was stored.
  EXPECT_EQ(core.take_print_sheet(), std::nullopt);
}

TEST_F(HostCoreTest, OtherNamesAreNotTheProgramsCommand) {
  HostCore core(write("a.quilorasketch", "{}"), services_);
  // Names are compared exactly: a change of case, a trailing blank, an extra letter and the empty
  // name all miss.
  for (const char* name : {"Take_launch_file", "take_launch_file ", "take_launch_files", "", "TAKE_LAUNCH_FILE"}) {
    EXPECT_EQ(call(core, name).error, "command " + std::string(name) + " not found") << name;
  }
  // A service command that is not granted is stopped by the permission check, whose wording
  // differs from that of an unknown command.
  EXPECT_EQ(call(core, "plugin:window|set_title").error, "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(handed(call(core, "take_launch_file")), (HandedText{"a.quilorasketch", "{}"})) << "the file is still there";
}

TEST_F(HostCoreTest, ServiceCommandsOnlyFromTheWindowMainAndItsOrigin) {
  HostCore core(std::nullopt, services_);
  Reply out;
  // Calls handle directly, because call() sends the program's own origin. Only the origin is wrong
  // here; command and window would pass.
  core.handle({"plugin:dialog|open", "main", "https://example.com", {}}, [&](Reply r) { out = std::move(r); });
  EXPECT_EQ(out.error, "Command plugin:dialog|open not allowed by ACL");
  // The refusal came before the services were asked, so no dialog was shown.
  EXPECT_TRUE(services_.dialogs.empty());
}

TEST_F(HostCoreTest, FilesArePagesOnlyAfterTheHostHandedThemOver) {
  HostCore core(std::nullopt, services_);
  const std::string chosen = write("chosen.png", "PNGDATA");
  const std::string other = write("other.png", "SECRET");
  for (const char* command : {"plugin:fs|read_file", "plugin:fs|read_text_file"}) {
    // Both files exist, so the error can only come from the missing grant and not from a failed
    // read.
    EXPECT_EQ(call(core, command, path_args(chosen)).error, "forbidden path: " + chosen);
  }
  services_.open_answer = std::vector<std::string>{chosen};
  CommandArgs pick;
  pick.multiple = false;
  // Without `multiple` the answer is the path itself, not a list of one.
  EXPECT_EQ(text(call(core, "plugin:dialog|open", pick)), chosen);
  Reply read = call(core, "plugin:fs|read_file", path_args(chosen));
  EXPECT_EQ(read.error, std::nullopt);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(read.value), (std::vector<std::uint8_t>{'P', 'N', 'G', 'D', 'A', 'T', 'A'}));
  // The grant covers the chosen file alone, not its neighbours in the folder.
  EXPECT_EQ(call(core, "plugin:fs|read_file", path_args(other)).error, "forbidden path: " + other);
  // Reading does not allow writing.
  CommandArgs write_args = path_args(chosen);
  // Choosing a file in the open dialog grants reading only; the write is refused before the
  // contents are looked at.
  write_args.contents = "overwritten";
  EXPECT_EQ(call(core, "plugin:fs|write_text_file", write_args).error, "forbidden path: " + chosen);
  std::ifstream in(chosen);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PNGDATA");
}

TEST_F(HostCoreTest, AFileOverTheSizeThePageReadsIsRefusedByItsSize) {
  HostCore core(std::nullopt, services_);
  const std::string small = write("small.png", "PNGDATA");
  // Sparse: larger than the page reads of a picture, without its bytes.
  const std::string sparse = write("sparse.png", "");
  // 32 << 20 is 33554432, so the file is 33554433 bytes long: one more than the first limit tried
  // below.
  fs::resize_file(sparse, (std::size_t{32} << 20) + 1);
  services_.open_answer = std::vector<std::string>{small, sparse};
  CommandArgs pick;
  pick.multiple = true;
  call(core, "plugin:dialog|open", pick);
  const auto read = [&](const std::string& path, std::optional<double> max) {
    CommandArgs a = path_args(path);
    a.max_bytes = max;
    return call(core, "plugin:fs|read_file", a);
  };
  // The limit is inclusive: 33554432 refuses the file of 33554433 bytes, and the next line's limit
  // of exactly its size lets it through. "PNGDATA" has 7 bytes and repeats this with 7 and 6.
  EXPECT_EQ(read(sparse, 32 << 20).error, "failed to read " + sparse + ": too-large");
  EXPECT_EQ(read(sparse, (32 << 20) + 1).error, std::nullopt);
  EXPECT_EQ(read(small, 7).error, std::nullopt);
  EXPECT_EQ(read(small, 6).error, "failed to read " + small + ": too-large");
  // No limit, or one past the host's own, reads up to the host's own.
  EXPECT_EQ(read(small, std::nullopt).error, std::nullopt);
  EXPECT_EQ(read(small, 1e300).error, std::nullopt);
}

TEST_F(HostCoreTest, SeveralFilesFromOneOpenDialog) {
  HostCore core(std::nullopt, services_);
  const std::string a = write("a.png", "A"), b = write("b.pdf", "B");
  services_.open_answer = std::vector<std::string>{a, b};
  CommandArgs pick;
  pick.multiple = true;
  Reply r = call(core, "plugin:dialog|open", pick);
  EXPECT_EQ(std::get<std::vector<std::string>>(r.value), (std::vector<std::string>{a, b}));
  EXPECT_EQ(call(core, "plugin:fs|read_file", path_args(b)).error, std::nullopt);
  // Stands for a cancelled dialog: the page gets null and no error.
  services_.open_answer.reset();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(call(core, "plugin:dialog|open", pick).value));
}

TEST_F(HostCoreTest, TheSaveDialogsPathIsTheOneWritten) {
  HostCore core(std::nullopt, services_);
  const std::string target = (dir_ / "saved.quilorasketch").string();
  CommandArgs write_args = path_args(target);
  write_args.contents = "{\"scene\":null}";
  EXPECT_EQ(call(core, "plugin:fs|write_text_file", write_args).error, "forbidden path: " + target);
  EXPECT_FALSE(fs::exists(target));

  // A cancelled save dialog answers null and grants nothing.
  services_.save_answer.reset();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(call(core, "plugin:dialog|save").value));
  services_.save_answer = target;
  CommandArgs save;
  // A suggestion that is only passed on to the dialog; what gets granted is the path the dialog
  // returns.
  save.default_path = "Quilora Sketch.quilorasketch";
  EXPECT_EQ(text(call(core, "plugin:dialog|save", save)), target);
  EXPECT_EQ(services_.dialogs.back().default_path, "Quilora Sketch.quilorasketch");
  EXPECT_EQ(call(core, "plugin:fs|write_text_file", write_args).error, std::nullopt);
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"scene\":null}");
  // Only that path.
  CommandArgs beside = path_args((dir_ / "saved.quilorasketch~").string());
  // This name begins with the whole granted path, so a grant matched by prefix would wrongly let
  // it through.
  beside.contents = "x";
  EXPECT_TRUE(call(core, "plugin:fs|write_text_file", beside).error.has_value());
  // A folder that does not exist fails the write.
  services_.save_answer = (dir_ / "no-such-folder/x.quilorasketch").string();
  // The path is granted although its folder is missing, so the error below comes from the write
  // itself.
  call(core, "plugin:dialog|save");
  CommandArgs nowhere = path_args(*services_.save_answer);
  nowhere.contents = "x";
  EXPECT_TRUE(call(core, "plugin:fs|write_text_file", nowhere).error.has_value());
}

TEST_F(HostCoreTest, BytesGoWhereTheSaveDialogChoseInPartsAndAFailedWriteSaysWhy) {
  HostCore core(std::nullopt, services_);
  const std::string target = (dir_ / "drawing.png").string();
  // Sends one part of a file; `n` is its number and `last` asks for the file to be moved into
  // place.
  auto part = [&](const std::string& path, int n, bool last, const char* base64) {
    CommandArgs a = path_args(path);
    a.contents = base64;
    a.part = n;
    a.last = last;
    return call(core, "plugin:fs|write_file", a);
  };
  auto content = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(part(target, 0, true, "iVBORw==").error, "forbidden path: " + target);
  EXPECT_FALSE(fs::exists(target));
  services_.save_answer = target;
  call(core, "plugin:dialog|save");
  // The path is granted by now but there are no contents: the scope is checked first and the
  // arguments after it.
  EXPECT_EQ(call(core, "plugin:fs|write_file", path_args(target)).error, "invalid args for plugin:fs|write_file");
  // "\x89PNG" then "\0\xff": the file appears whole with the last part.
  EXPECT_EQ(part(target, 0, false, "iVBORw==").error, std::nullopt);
  // Part 0 went to a temporary file, so nothing bears the target's name yet.
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(part(target, 1, true, "AP8=").error, std::nullopt);
  EXPECT_EQ(content(target), std::string("\x89PNG\0\xff", 6));
  // Written again, the file holds only the new bytes; a part out of order
  // abandons the write and leaves the file as it was.
  EXPECT_EQ(part(target, 0, true, "b2s=").error, std::nullopt);
  EXPECT_EQ(content(target), "ok");
  EXPECT_EQ(part(target, 0, false, "eHg=").error, std::nullopt);
  // After part 0 the write expects part 1, so part 2 breaks the order and drops what was
  // collected.
  EXPECT_EQ(part(target, 2, true, "eHg=").error, "failed to write " + target + ": the parts of the file came out of order");
  EXPECT_EQ(content(target), "ok");
  // A reload of the page drops a write it had not finished, and nothing is
  // left beside the file.
  EXPECT_EQ(part(target, 0, false, "eHg=").error, std::nullopt);
  core.page_reset();
  // The reset removed the entry, so part 1 has no write to continue. The error is not "forbidden
  // path", which shows that the grant outlived the reset.
  EXPECT_EQ(part(target, 1, true, "eHg=").error, "failed to write " + target + ": the parts of the file came out of order");
  EXPECT_EQ(content(target), "ok");
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(dir_)) beside.push_back(e.path().filename().string());
  std::sort(beside.begin(), beside.end());
  // SetUp made "elsewhere"; a temporary file left behind would be a third name.
  EXPECT_EQ(beside, (std::vector<std::string>{"drawing.png", "elsewhere"}));

  fs::create_directories(dir_ / "folder.png");
  // The second path uses the file drawing.png as if it were a folder; that is a different errno
  // from a missing folder but gives the same words. The third is refused by the folder check
  // before a temporary file is made.
  const struct {
    std::string path;
    std::string reason;
  } failures[] = {
      {(dir_ / "no-such-folder/x.png").string(), "the folder does not exist"},
      {(dir_ / "drawing.png/x.png").string(), "the folder does not exist"},
      {(dir_ / "folder.png").string(), "a folder has that name"},
      {"/sys/x.png", "permission denied"},
  };
  for (const auto& f : failures) {
    services_.save_answer = f.path;
    call(core, "plugin:dialog|save");
    EXPECT_EQ(part(f.path, 0, true, "AQ==").error, "failed to write " + f.path + ": " + f.reason) << f.path;
  }
}

TEST_F(HostCoreTest, ForwardedFilesWaitUntilThePageListens) {
  HostCore core(std::nullopt, services_);
  write("elsewhere/one.quilorasketch", "\xEF\xBB\xBF\"one\"");
  write("elsewhere/two.quilorasketch", "two");
  const std::string cwd = (dir_ / "elsewhere").string();
  // The first argument is the program itself; the relative name after it is resolved against the
  // working directory passed along.
  core.second_start({"/usr/bin/quilora-sketch", "one.quilorasketch"}, cwd);
  // The option is skipped and the first sketch file is taken, so one start hands over "two" and
  // ignores the "one" after it.
  core.second_start({"/usr/bin/quilora-sketch", "--x", "two.quilorasketch", "one.quilorasketch"}, cwd);
  EXPECT_TRUE(services_.emitted.empty());
  EXPECT_EQ(core.waiting_files(), 2u);

  // Other events' listeners do not take them.
  call(core, "plugin:event|listen", listen_args("quilora://drag-drop", 1));
  EXPECT_TRUE(services_.emitted.empty());
  Reply listened = call(core, "plugin:event|listen", listen_args("open-sketch-file", 2));
  EXPECT_EQ(listened.error, std::nullopt);
  // In the order of the starts; the byte order mark of the first file is gone and its quotes are
  // escaped.
  const std::vector<std::pair<std::string, std::string>> expected = {{"open-sketch-file", R"({"name":"one.quilorasketch","text":"\"one\""})"},
                                                                     {"open-sketch-file", R"({"name":"two.quilorasketch","text":"two"})"}};
  EXPECT_EQ(services_.emitted, expected);
  EXPECT_EQ(core.waiting_files(), 0u);

  // While the page listens they go at once; the file may be read from now on.
  write("elsewhere/three.quilorasketch", "");
  // An absolute path, so the working directory "/" plays no part.
  core.second_start({"prog", (dir_ / "elsewhere/three.quilorasketch").string()}, "/");
  EXPECT_EQ(services_.emitted.back(), (std::pair<std::string, std::string>{"open-sketch-file", R"({"name":"three.quilorasketch","text":""})"}));
  // No dialog was involved: second_start granted the read when it handed the file over.
  EXPECT_EQ(call(core, "plugin:fs|read_text_file", path_args((dir_ / "elsewhere/three.quilorasketch").string())).error, std::nullopt);

  // After the page is reloaded, or stopped listening, files wait again.
  core.page_reset();
  core.second_start({"prog", "one.quilorasketch"}, cwd);
  EXPECT_EQ(core.waiting_files(), 1u);
  call(core, "plugin:event|listen", listen_args("open-sketch-file", 7));
  // Listening with id 7 sent the waiting "one"; removing that id leaves the event without
  // handlers, so "two" has to wait.
  call(core, "plugin:event|unlisten", listen_args("open-sketch-file", 7));
  core.second_start({"prog", "two.quilorasketch"}, cwd);
  EXPECT_EQ(core.waiting_files(), 1u);
  // Four in all: "one" and "two" at the first listen, "three" at once, and "one" again when id 7
  // listened.
  EXPECT_EQ(services_.emitted.size(), 4u);
}

TEST_F(HostCoreTest, LaterStartsWithoutASketchFileSendNothing) {
  HostCore core(std::nullopt, services_);
  // Listens first, so that anything sent by mistake would be recorded at once instead of waiting.
  call(core, "plugin:event|listen", listen_args("open-sketch-file", 1));
  // No argument at all, a file with another ending, and a folder: none of them names a sketch
  // file.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"prog"}, {"prog", "notes.txt"}, {"prog", "."}}) {
    core.second_start(args, dir_.string());
  }
  EXPECT_TRUE(services_.emitted.empty());
  EXPECT_EQ(core.waiting_files(), 0u);
}

TEST_F(HostCoreTest, ALaterStartsFileThatCannotBeReadIsRefusedByName) {
  HostCore core(std::nullopt, services_);
  write("latin1.quilorasketch", "caf\xE9");
  // The file's name ends like a sketch but it is a folder, and it lies in a subfolder, so the
  // refusal must show "dir.quilorasketch" without "sub/".
  fs::create_directories(dir_ / "sub/dir.quilorasketch");
  core.second_start({"prog", "missing.quilorasketch"}, dir_.string());
  EXPECT_EQ(core.waiting_files(), 1u) << "a refusal waits for the page as a text does";
  call(core, "plugin:event|listen", listen_args("open-sketch-file", 1));
  core.second_start({"prog", "latin1.quilorasketch"}, dir_.string());
  core.second_start({"prog", "sub/dir.quilorasketch"}, dir_.string());
  // A name that is not UTF-8 text: the file is a sketch file, but the page
  // could not name it.
  write("caf\xE9.quilorasketch", "{\"scene\":null}");
  core.second_start({"prog", "caf\xE9.quilorasketch"}, dir_.string());
  // The first entry waited and went out on listening, the others were sent at once. In the last
  // name the stray byte E9 has become EF BF BD, the UTF-8 form of U+FFFD.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"open-sketch-file", R"({"name":"missing.quilorasketch","problem":"unreadable"})"},
      {"open-sketch-file", R"({"name":"latin1.quilorasketch","problem":"not-text"})"},
      {"open-sketch-file", R"({"name":"dir.quilorasketch","problem":"not-a-file"})"},
      {"open-sketch-file", "{\"name\":\"caf\xEF\xBF\xBD.quilorasketch\",\"problem\":\"bad-name\"}"},
  };
  EXPECT_EQ(services_.emitted, expected);
  // A refused file is not the page's to read.
  EXPECT_EQ(call(core, "plugin:fs|read_text_file", path_args((dir_ / "latin1.quilorasketch").string())).error,
            "forbidden path: " + (dir_ / "latin1.quilorasketch").string());
}

TEST_F(HostCoreTest, TheLaunchFileIsNotTouchedByLaterStarts) {
  HostCore core(write("first.quilorasketch", "first"), services_);
  write("second.quilorasketch", "second");
  // Nobody listens, so this file waits in its own queue and the launch file's path stays as it
  // was.
  core.second_start({"prog", "second.quilorasketch"}, dir_.string());
  EXPECT_EQ(handed(call(core, "take_launch_file")), (HandedText{"first.quilorasketch", "first"}));
}

TEST(JsonString, EscapesWhatJsonNeeds) {
  // The control bytes 01 and 1f have no short form and take four hex digits, while the slash and
  // the two bytes C3 A9 of one UTF-8 character pass through unchanged.
  EXPECT_EQ(json_string("a\"b\\c\n\r\t\x01\x1f/\xC3\xA9"), "\"a\\\"b\\\\c\\n\\r\\t\\u0001\\u001f/\xC3\xA9\"");
  EXPECT_EQ(json_string(""), "\"\"");
}
