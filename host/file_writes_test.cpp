// Files written in parts: in place only once whole, nothing left beside
// them when a write is abandoned.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "file_writes.h"

namespace fs = std::filesystem;
using namespace qs::host;

namespace {

std::string content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t entries(const fs::path& dir) { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }

}  // namespace

TEST(FileWrites, TheOldFileStaysUntilTheLastPartAndNothingIsLeftBeside) {
  // The process id keeps test programs that run at the same time in separate folders.
  const fs::path dir = fs::temp_directory_path() / ("qs-writes-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string target = (dir / "out.pdf").string();
  // The unnamed stream closes at the end of this statement, so "old" is in the file before the
  // first part is written.
  std::ofstream(target) << "old";
  {
    FileWrites writes;
    EXPECT_EQ(writes.write_part(target, 0, false, "new "), std::nullopt);
    EXPECT_EQ(writes.write_part(target, 1, false, "and "), std::nullopt);
    EXPECT_EQ(content(target), "old");
    EXPECT_EQ(writes.unfinished(), 1u);
    EXPECT_EQ(writes.write_part(target, 2, true, "whole"), std::nullopt);
    EXPECT_EQ(content(target), "new and whole");
    EXPECT_EQ(writes.unfinished(), 0u);
    EXPECT_EQ(entries(dir), 1u);
    // An unfinished write goes with its owner.
    EXPECT_EQ(writes.write_part(target, 0, false, "never"), std::nullopt);
    // Two entries: the finished out.pdf and the temporary file of the write just begun.
    EXPECT_EQ(entries(dir), 2u);
  }
  // Leaving the block destroyed `writes`, whose destructor removes the temporary file.
  EXPECT_EQ(entries(dir), 1u);
  EXPECT_EQ(content(target), "new and whole");
  // The length is given because the zero byte would otherwise end the string after "a"; all three
  // bytes must arrive.
  EXPECT_EQ(write_whole_file(target, std::string("a\0b", 3)), std::nullopt);
  EXPECT_EQ(content(target), std::string("a\0b", 3));
  fs::remove_all(dir);
}

TEST(FileWrites, ReasonsInWords) {
  EXPECT_EQ(write_failure_reason(ENOENT), "the folder does not exist");
  EXPECT_EQ(write_failure_reason(EACCES), "permission denied");
  EXPECT_EQ(write_failure_reason(ENOSPC), "the disk is full");
  EXPECT_EQ(write_failure_reason(EROFS), "the disk is read-only");
  // EIO has no case of its own and shows the default text.
  EXPECT_EQ(write_failure_reason(EIO), "the file could not be written");
}
