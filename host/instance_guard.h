// One running program per user: the first start holds a lock in a folder
// of the user's own and listens on a local socket beside it; every later
// start finds the lock taken, hands its working directory and arguments to
// the running program through the socket, waits until they were taken and
// ends. The lock goes with the process that holds it, so a program that
// ended, however it ended, leaves nothing that keeps the next start out.
//
// The folder is the identifier's folder in $XDG_RUNTIME_DIR, or in the
// user's data folder where there is none; it needs no session bus.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::host {

// A later start's working directory and whole argument list.
struct Handover {
  std::string working_directory;
  std::vector<std::string> args;
  friend bool operator==(const Handover&, const Handover&) = default;
};

// The bytes a later start sends, and their reading; nothing for bytes that
// are no hand-over.
std::string encode_handover(const Handover& handover);
std::optional<Handover> decode_handover(std::string_view bytes);

// The largest hand-over the running program reads.
inline constexpr std::size_t kMaxHandoverBytes = std::size_t{1} << 20;

// The folder of the lock and the socket for `identifier`.
std::string instance_folder(std::string_view identifier);

class InstanceGuard {
 public:
  enum class Role {
    kRunning,     // this start is the running program; listen_fd() takes later starts
    kHandedOver,  // the running program took this start's arguments
    kAlone,       // no lock could be had (see error()); this start runs by itself
    kFailed,      // a program runs but could not be handed the arguments (see error())
  };

  // Becomes the running program in `folder`, or hands `handover` to it.
  static InstanceGuard acquire(const std::string& folder, const Handover& handover);

  InstanceGuard(InstanceGuard&& other) noexcept;
  InstanceGuard& operator=(InstanceGuard&&) = delete;
  ~InstanceGuard();

  Role role() const { return role_; }
  const std::string& error() const { return error_; }
  // The listening socket of the running program; -1 otherwise. The guard
  // keeps it open.
  int listen_fd() const { return listen_fd_; }

 private:
  InstanceGuard() = default;
  Role role_ = Role::kAlone;
  std::string error_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
};

// Whether the process at the other end of a connection is the user's own.
bool peer_is_same_user(int connection);

// Tells the later start at the other end that its hand-over was taken.
void acknowledge_handover(int connection);

}  // namespace qs::host
