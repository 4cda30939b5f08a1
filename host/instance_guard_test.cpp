// The single instance without a session bus: the lock, the hand-over
// through the socket beside it, and what the running program reads.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <glib.h>

#include "instance_guard.h"

namespace fs = std::filesystem;
using namespace qs::host;

namespace {

// Tests in one process reuse the same path one after another, so each relies on TearDown having
// removed the old lock and socket.
class InstanceGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qs-guard-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The running program's side: takes one later start's hand-over.
  static std::optional<Handover> take_one(const InstanceGuard& running) {
    // The listening socket is non-blocking, so accepting before the later start has connected
    // would fail; the poll waits for it without a time limit.
    pollfd wait{running.listen_fd(), POLLIN, 0};
    if (::poll(&wait, 1, -1) != 1) return std::nullopt;
    const int fd = ::accept4(running.listen_fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0 || !peer_is_same_user(fd)) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    // The bytes carry no total length: read returns 0 once the sender has shut down its writing
    // side, and that marks the end.
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(n));
    auto handover = decode_handover(bytes);
    acknowledge_handover(fd);
    ::close(fd);
    return handover;
  }

  fs::path dir_;
};

}  // namespace

TEST(Handover, ReadsBackWhatWasSent) {
  // An empty argument is a lone NUL and comes back as an empty field. The last case leaves one NUL
  // after the prefix, read as an empty working directory and no arguments.
  const Handover cases[] = {
      {"/home/u", {"/usr/bin/quilora-sketch"}},
      {"/home/u/Dokumente", {"prog", "Plän.quilorasketch", "--x", "", "a b"}},
      {"", {}},
  };
  for (const Handover& h : cases) EXPECT_EQ(decode_handover(encode_handover(h)), h);
}

TEST(Handover, RefusesWhatIsNoHandover) {
  const std::string good = encode_handover({"/", {"prog"}});
  // The first two lack the magic, the third its final NUL, and the x shifts the magic by one. The
  // last begins and ends correctly, so only the size limit refuses it.
  for (const std::string& bad : {std::string(), std::string("hello"), good.substr(0, good.size() - 1), "x" + good,
                                 good + std::string(kMaxHandoverBytes, 'a') + std::string(1, '\0')}) {
    EXPECT_EQ(decode_handover(bad), std::nullopt) << bad.substr(0, 40);
  }
}

TEST_F(InstanceGuardTest, OneRunsTheOthersHandOverUntilItEnds) {
  const std::string folder = (dir_ / "run/com.example.app").string();
  std::optional<InstanceGuard> first(InstanceGuard::acquire(folder, {"/a", {"prog"}}));
  ASSERT_EQ(first->role(), InstanceGuard::Role::kRunning) << first->error();
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << "the folder is the user's alone";

  for (int i = 0; i < 3; ++i) {
    const Handover sent{"/work/" + std::to_string(i), {"prog", "file" + std::to_string(i) + ".quilorasketch"}};
    // acquire blocks until the hand-over is answered, so it needs its own thread while take_one
    // answers here. One process can play both sides because flock locks belong to each separate
    // open of the file, not to the process.
    auto later = std::async(std::launch::async, [&] { return InstanceGuard::acquire(folder, sent).role(); });
    EXPECT_EQ(take_one(*first), sent);
    EXPECT_EQ(later.get(), InstanceGuard::Role::kHandedOver);
  }

  // Once the running program ends, whatever its socket file left behind,
  // the next start runs.
  first.reset();
  // The guard's destructor does not unlink the socket; acquire removes the old file before bind,
  // which would otherwise fail on it.
  ASSERT_TRUE(fs::exists(fs::path(folder) / "instance.sock"));
  InstanceGuard next = InstanceGuard::acquire(folder, {"/", {"prog"}});
  EXPECT_EQ(next.role(), InstanceGuard::Role::kRunning) << next.error();
}

TEST_F(InstanceGuardTest, AFolderPathTooLongForASocketStillWorks) {
  // The 120-character part alone exceeds the 108 bytes of sun_path on Linux, so both sides connect
  // through /proc/self/fd.
  const std::string folder = (dir_ / std::string(120, 'd') / "com.example.app").string();
  InstanceGuard first = InstanceGuard::acquire(folder, {"/", {"prog"}});
  ASSERT_EQ(first.role(), InstanceGuard::Role::kRunning) << first.error();
  auto later = std::async(std::launch::async, [&] { return InstanceGuard::acquire(folder, {"/x", {"prog", "y"}}).role(); });
  EXPECT_EQ(take_one(first), (Handover{"/x", {"prog", "y"}}));
  EXPECT_EQ(later.get(), InstanceGuard::Role::kHandedOver);
}

TEST_F(InstanceGuardTest, AFolderOthersMayChangeIsNotUsed) {
  const fs::path folder = dir_ / "shared";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::all);
  InstanceGuard guard = InstanceGuard::acquire(folder.string(), {"/", {"prog"}});
  EXPECT_EQ(guard.role(), InstanceGuard::Role::kAlone);
  EXPECT_NE(guard.error().find("is not the user's own folder"), std::string::npos) << guard.error();
  // The folder is checked before the locks are opened, so a refusal leaves no lock file behind.
  EXPECT_FALSE(fs::exists(folder / "instance.lock"));
}

TEST_F(InstanceGuardTest, TheFolderIsTheRuntimeFoldersElseTheDataFolders) {
  const char* saved = ::getenv("XDG_RUNTIME_DIR");
  const std::string keep = saved ? saved : "";
  ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(instance_folder("com.example.app"), "/run/user/4242/com.example.app");
  ::setenv("XDG_RUNTIME_DIR", "", 1);
  // An empty value does not begin with a slash, so it counts as unset.
  EXPECT_EQ(instance_folder("com.example.app"), std::string(g_get_user_data_dir()) + "/com.example.app");
  if (saved) ::setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else ::unsetenv("XDG_RUNTIME_DIR");
}
