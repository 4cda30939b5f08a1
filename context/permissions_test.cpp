// The command grant and the file scope.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "permissions.h"

namespace fs = std::filesystem;
using qs::context::check_command;
using qs::context::FileScope;

TEST(Permissions, OnlyTheEightCommandsThePageCallsAreGranted) {
  for (const char* name : {"plugin:dialog|open", "plugin:dialog|save", "plugin:event|listen", "plugin:event|unlisten",
                           "plugin:fs|read_file", "plugin:fs|read_text_file", "plugin:fs|write_text_file", "plugin:fs|write_file"}) {
    // No value means that the call may go on.
    EXPECT_EQ(check_command(name, "main", "quilora://app"), std::nullopt) << name;
  }
  // Some are near misses: another case, a trailing space, a trailing line break. Names are
  // compared whole, so nothing is trimmed or folded.
  for (const char* name : {"plugin:window|set_title", "plugin:dialog|message", "plugin:event|emit", "plugin:app|version",
                           "plugin:fs|remove", "plugin:fs|read_dir", "plugin:shell|open", "plugin:dialog|Open",
                           "plugin:dialog|open ", "plugin:fs|read_file\n", ""}) {
    // The message repeats the name unchanged; for the empty name, two spaces stand side by side.
    EXPECT_EQ(check_command(name, "main", "quilora://app"), "Command " + std::string(name) + " not allowed by ACL") << name;
  }
}

TEST(Permissions, OnlyTheWindowMainAndTheProgramsOwnPages) {
  // The command itself is granted, so only the window label can cause the refusal; "mainx" shows
  // that beginning with "main" is not enough.
  EXPECT_EQ(check_command("plugin:dialog|open", "second", "quilora://app"), "Command plugin:dialog|open not allowed by ACL");
  EXPECT_EQ(check_command("plugin:dialog|open", "mainx", "quilora://app"), "Command plugin:dialog|open not allowed by ACL");
  for (const char* origin : {"https://example.com", "quilora://other", "", "quilora://app.evil", "file://"}) {
    EXPECT_TRUE(check_command("plugin:fs|read_file", "main", origin).has_value()) << origin;
  }
}

TEST(Permissions, ServiceCommandsAreTheOnesWithThePluginPrefix) {
  EXPECT_TRUE(qs::context::is_service_command("plugin:dialog|open"));
  EXPECT_FALSE(qs::context::is_service_command("take_launch_file"));
  // Shorter than the seven-character prefix and without its colon, so it counts as one of the
  // program's own.
  EXPECT_FALSE(qs::context::is_service_command("plugin"));
}

// Gives each test real files and a symbolic link, because normal forms are worked out on the disk.
class FileScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("qs-scope-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "sub");
    // Each temporary stream closes at the end of its statement, so the file is written before a
    // test looks at it.
    for (const char* name : {"chosen.quilorasketch", "other.quilorasketch", "sub/deep.png"}) std::ofstream(dir_ / name) << "x";
    fs::create_symlink(dir_ / "other.quilorasketch", dir_ / "link-to-other");
  }
  // Tests in one process share the folder name, and creating the link again would throw if it were
  // still there.
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FileScopeTest, APathNotGrantedIsRefused) {
  FileScope scope;
  const std::string chosen = (dir_ / "chosen.quilorasketch").string();
  // A new scope is empty, so even an existing file is refused until it is granted.
  EXPECT_FALSE(scope.allows(chosen, FileScope::Access::kRead));
  scope.grant_read(chosen);
  EXPECT_TRUE(scope.allows(chosen, FileScope::Access::kRead));
  // Other spellings of the same file count as it.
  EXPECT_TRUE(scope.allows((dir_ / "sub/../chosen.quilorasketch").string(), FileScope::Access::kRead));
  EXPECT_TRUE(scope.allows((dir_ / "./chosen.quilorasketch").string(), FileScope::Access::kRead));
  // Nothing else is reachable through it.
  for (const fs::path& p : {dir_ / "other.quilorasketch", dir_ / "link-to-other", dir_ / "sub/deep.png", dir_, fs::path("/etc/passwd"),
                            dir_ / "chosen.quilorasketch/../other.quilorasketch", fs::path("")}) {
    // The link resolves to the other file, which has no grant; a grant for a file does not cover
    // its folder; the empty path has no normal form.
    EXPECT_FALSE(scope.allows(p.string(), FileScope::Access::kRead)) << p;
  }
  // Read grants do not allow writes.
  EXPECT_FALSE(scope.allows(chosen, FileScope::Access::kWrite));
}

TEST_F(FileScopeTest, WritesOnlyWhereTheSaveDialogPointed) {
  FileScope scope;
  const std::string saved = (dir_ / "new.quilorasketch").string();  // does not exist yet
  scope.grant_write(saved);
  EXPECT_TRUE(scope.allows(saved, FileScope::Access::kWrite));
  // A write grant also lets the page read the file back.
  EXPECT_TRUE(scope.allows(saved, FileScope::Access::kRead));
  EXPECT_FALSE(scope.allows((dir_ / "chosen.quilorasketch").string(), FileScope::Access::kWrite));
  // Whole paths are compared, so a longer name with the same beginning is not covered.
  EXPECT_FALSE(scope.allows((dir_ / "new.quilorasketch.bak").string(), FileScope::Access::kWrite));
}

TEST_F(FileScopeTest, ALinkGrantsTheFileItPointsTo) {
  FileScope scope;
  scope.grant_read((dir_ / "link-to-other").string());
  // The grant stored the link's target, so the file is allowed under its own name.
  EXPECT_TRUE(scope.allows((dir_ / "other.quilorasketch").string(), FileScope::Access::kRead));
  EXPECT_FALSE(scope.allows((dir_ / "chosen.quilorasketch").string(), FileScope::Access::kRead));
}
