#include "instance_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <glib.h>

namespace qs::host {

namespace {

constexpr std::string_view kMagic = "quilora-sketch-handover-1";

// A socket address for `path`; a path too long for it is reached through
// the folder's descriptor instead.
bool socket_address(const std::string& folder, int folder_fd, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::string path = folder + "/instance.sock";
  if (path.size() >= sizeof address.sun_path) path = "/proc/self/fd/" + std::to_string(folder_fd) + "/instance.sock";
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The folder, made for the user alone if it is not there; refused when it
// is not a folder of the user's own that only they may change.
std::optional<std::string> own_folder(const std::string& folder, int& fd) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return "cannot make " + folder + ": " + std::strerror(errno);
  fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return "cannot open " + folder + ": " + std::strerror(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 0022) != 0) {
    ::close(fd);
    fd = -1;
    return folder + " is not the user's own folder";
  }
  return std::nullopt;
}

}  // namespace

std::string encode_handover(const Handover& handover) {
  std::string out(kMagic);
  out += '\0';
  out += handover.working_directory;
  out += '\0';
  for (const std::string& arg : handover.args) {
    out += arg;
    out += '\0';
  }
  return out;
}

std::optional<Handover> decode_handover(std::string_view bytes) {
  if (bytes.size() > kMaxHandoverBytes || bytes.substr(0, kMagic.size() + 1) != std::string(kMagic) + '\0') return std::nullopt;
  bytes.remove_prefix(kMagic.size() + 1);
  // Every field ends with a NUL: the working directory, then each argument.
  if (bytes.empty() || bytes.back() != '\0') return std::nullopt;
  std::vector<std::string> fields;
  while (!bytes.empty()) {
    const auto end = bytes.find('\0');
    fields.emplace_back(bytes.substr(0, end));
    bytes.remove_prefix(end + 1);
  }
  Handover h;
  h.working_directory = std::move(fields.front());
  h.args.assign(std::make_move_iterator(fields.begin() + 1), std::make_move_iterator(fields.end()));
  return h;
}

std::string instance_folder(std::string_view identifier) {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  // GLib falls back to the cache folder when the runtime folder is unset;
  // the user's data folder is the one that outlasts a reboot the same way.
  const std::string base = runtime != nullptr && *runtime == '/' ? runtime : g_get_user_data_dir();
  g_autofree char* folder = g_build_filename(base.c_str(), std::string(identifier).c_str(), nullptr);
  return folder;
}

InstanceGuard::InstanceGuard(InstanceGuard&& other) noexcept
    : role_(other.role_), error_(std::move(other.error_)), lock_fd_(other.lock_fd_), listen_fd_(other.listen_fd_) {
  other.lock_fd_ = -1;
  other.listen_fd_ = -1;
}

InstanceGuard::~InstanceGuard() {
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

InstanceGuard InstanceGuard::acquire(const std::string& folder, const Handover& handover) {
  InstanceGuard guard;
  int folder_fd = -1;
  if (auto problem = own_folder(folder, folder_fd)) {
    guard.error_ = *problem;
    return guard;
  }
  sockaddr_un address{};
  if (!socket_address(folder, folder_fd, address)) {
    ::close(folder_fd);
    guard.error_ = "the socket's path is too long";
    return guard;
  }
  // Starts take turns: the one that finds the running lock free sets up its
  // socket before the next one looks.
  const int start_fd = ::openat(folder_fd, "start.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  const int lock_fd = ::openat(folder_fd, "instance.lock", O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  auto finish = [&](InstanceGuard& g) -> InstanceGuard {
    if (start_fd >= 0) ::close(start_fd);  // releases the turn
    ::close(folder_fd);
    return std::move(g);
  };
  if (start_fd < 0 || lock_fd < 0) {
    if (lock_fd >= 0) ::close(lock_fd);
    guard.error_ = "cannot open the lock in " + folder + ": " + std::strerror(errno);
    return finish(guard);
  }
  while (::flock(start_fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // A running program that ended between the look at its lock and the
  // connection has left the lock free: look again.
  for (int attempt = 0;; ++attempt) {
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
      // The running program from now on.
      guard.lock_fd_ = lock_fd;
      ::unlinkat(folder_fd, "instance.sock", 0);
      const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 64) != 0) {
        guard.error_ = std::string("cannot listen for later starts: ") + std::strerror(errno);
        if (listener >= 0) ::close(listener);
        return finish(guard);
      }
      guard.listen_fd_ = listener;
      guard.role_ = Role::kRunning;
      return finish(guard);
    }
    // Another start runs and listens: hand over, then wait for its answer.
    const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection >= 0 && ::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const bool sent = send_all(connection, encode_handover(handover));
      ::shutdown(connection, SHUT_WR);
      ::close(lock_fd);
      InstanceGuard handed = finish(guard);
      // The running program answers once it has taken the arguments, or
      // closes the connection if it ends first; either way this start is
      // done.
      char answer = 0;
      while (sent && ::recv(connection, &answer, 1, 0) < 0 && errno == EINTR) {
      }
      ::close(connection);
      handed.role_ = sent ? Role::kHandedOver : Role::kFailed;
      if (!sent) handed.error_ = "the running program did not take the arguments";
      return handed;
    }
    const int error = errno;
    if (connection >= 0) ::close(connection);
    if (attempt == 2) {
      ::close(lock_fd);
      guard.error_ = std::string("cannot reach the running program: ") + std::strerror(error);
      guard.role_ = Role::kFailed;
      return finish(guard);
    }
  }
}

bool peer_is_same_user(int connection) {
  struct ucred peer {};
  socklen_t length = sizeof peer;
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

void acknowledge_handover(int connection) { send_all(connection, "1"); }

}  // namespace qs::host
