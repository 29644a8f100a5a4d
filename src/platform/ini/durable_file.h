// The pieces of a crash-safe rewrite: an owned file descriptor, owner-only folders, the lock
// file, and a new file written beside the old one and synced before it replaces it.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel::ini {

inline constexpr mode_t kFolderMode = 0700;
inline constexpr mode_t kFileMode = 0600;
inline constexpr std::string_view kTempInfix = ".tmp-";  // after the file's name

// Closes a file descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  ~FileDescriptor() { Reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes now and reports whether the close succeeded (a late write error shows up here).
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

// The system's text for an errno value.
std::string Reason(int error);

// Flushes a folder's entries (a new name, a rename) to the disk.
bool SyncFolder(const std::filesystem::path& folder);

// Makes sure `folder` exists, creating it and any missing parents as owner-only folders.
bool MakeFolder(const std::filesystem::path& folder, int depth = 0);

// The lock that serialises read-modify-write among copies of the program (on other displays, say)
// and other programs that honour it.
struct Lock {
  FileDescriptor fd;         // invalid when the lock was not had
  bool busy = false;         // not had because another holds it
  bool not_regular = false;  // not had because the lock's name is taken by something else
};

// Takes the lock, waiting for it up to `patience`.
Lock LockFolder(int dir_fd, const std::string& lock_name, std::chrono::milliseconds patience);

// Removes temporary files that a writer killed mid-write left behind. Only called under the
// lock, when no other writer can be using one.
void RemoveStaleTemporaries(int dir_fd, const std::string& prefix);

// Writes `text` to a new temporary file in the folder and flushes it to the disk. Returns its
// name, or nothing (and no file left behind) when that fails.
std::optional<std::string> WriteTemporary(int dir_fd, const std::string& prefix,
                                          std::string_view text);

}  // namespace quorvel::ini
