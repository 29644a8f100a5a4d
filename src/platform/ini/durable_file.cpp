// Owner-only folders, the lock file, and temporary files written and synced before a rename.
#include "platform/ini/durable_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace quorvel::ini {

// Supplies the steps of a crash-safe rewrite, with the rename itself left to the caller. A folder
// is made first, then its lock is taken, old temporaries are swept, and the new text goes into a
// randomly named file that is synced and closed before its name is returned. The steps after the
// folder work relative to one open folder descriptor, so they act on the same folder even if its
// path changes. Failures come back as false, an invalid descriptor or an empty optional, not as
// exceptions.
std::string Reason(int error) {
  return std::strerror(error);
}

bool SyncFolder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd.valid() && ::fsync(fd.get()) == 0;
}

bool MakeFolder(const fs::path& folder, int depth) {
  if (folder.empty() || depth > 64) return false;
  if (::mkdir(folder.c_str(), kFolderMode) == 0) {
    // The umask may have taken bits the owner needs; others never get any.
    if (::chmod(folder.c_str(), kFolderMode) != 0) return false;
    SyncFolder(folder.parent_path());
    return true;
  }
  if (errno == EEXIST) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return false;
    if (S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;  // a file of another kind has the folder's name
    return false;
  }
  if (errno != ENOENT) return false;
  const fs::path parent = folder.parent_path();
  if (parent == folder || !MakeFolder(parent, depth + 1)) return false;
  return MakeFolder(folder, depth + 1);
}

Lock LockFolder(int dir_fd, const std::string& lock_name, std::chrono::milliseconds patience) {
  // A lock file of its own, never removed: removing it would let two writers lock two files.
  // NOTE: O_NONBLOCK, or a FIFO planted at the lock's name holds the open until a writer comes,
  // which no signal but SIGKILL ends.
  Lock lock{FileDescriptor(
      ::openat(dir_fd, lock_name.c_str(),
               O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, kFileMode))};
  if (!lock.fd.valid()) return lock;
  struct stat info {};
  if (::fstat(lock.fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    lock.not_regular = true;
    lock.fd.Reset();
    return lock;
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  auto pause = std::chrono::microseconds(100);
  while (::flock(lock.fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const auto now = std::chrono::steady_clock::now();
    if (errno != EWOULDBLOCK || now >= deadline) {
      lock.busy = errno == EWOULDBLOCK;
      lock.fd.Reset();
      return lock;
    }
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::microseconds(5000));
  }
  return lock;
}

void RemoveStaleTemporaries(int dir_fd, const std::string& prefix) {
  // closedir closes the descriptor given to fdopendir, so the listing opens its own and dir_fd
  // stays usable.
  const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return;
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return;
  }
  // Names are collected first so that nothing is unlinked while readdir is still walking the
  // folder.
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with(prefix)) stale.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::unlinkat(dir_fd, name.c_str(), 0);
}

namespace {

std::string RandomSuffix() {
  unsigned char bytes[8] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness the name need only differ; O_EXCL keeps it safe.
    auto mix =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    mix ^= static_cast<std::uint64_t>(::getpid()) << 32;
    for (unsigned char& byte : bytes) {
      byte = static_cast<unsigned char>(mix & 0xFF);
      mix = (mix >> 8) | (mix << 56);
    }
  }
  std::string out;
  for (unsigned char byte : bytes) {
    constexpr std::string_view kHex = "0123456789abcdef";
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t done = ::write(fd, data.data(), data.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    // write may take only part of the data, so the loop goes on with the rest.
    data.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

}  // namespace

std::optional<std::string> WriteTemporary(int dir_fd, const std::string& prefix,
                                          std::string_view text) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = prefix + RandomSuffix();
    // O_EXCL with O_NOFOLLOW: a name planted beforehand, as a file or as a symlink, is refused,
    // never opened.
    FileDescriptor fd(::openat(dir_fd, name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                               kFileMode));
    if (!fd.valid()) {
      // Only a name collision earns another random name; any other error would likely recur.
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    // The order matters: fsync must follow the last write, and success needs the close to succeed
    // too.
    const bool written = ::fchmod(fd.get(), kFileMode) == 0 && WriteAll(fd.get(), text) &&
                         ::fsync(fd.get()) == 0 && fd.Close();
    if (written) return name;
    ::unlinkat(dir_fd, name.c_str(), 0);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quorvel::ini
