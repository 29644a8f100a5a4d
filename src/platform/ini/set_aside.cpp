// Damaged settings files moved aside as <name>.corrupt.N, the oldest beyond the kept few removed.
#include "platform/ini/set_aside.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>

#include "platform/ini/durable_file.h"

namespace quorvel::ini {

namespace {

// The set-aside copies of `file_name` in a folder, by their numbers.
std::map<std::uint64_t, std::string> DamagedCopies(int dir_fd, const std::string& file_name) {
  std::map<std::uint64_t, std::string> copies;
  const std::string prefix = file_name + std::string(kCorruptInfix);
  const int list_fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (list_fd < 0) return copies;
  DIR* dir = ::fdopendir(list_fd);
  if (dir == nullptr) {
    ::close(list_fd);
    return copies;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (!name.starts_with(prefix)) continue;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 18 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;
    }
    copies.emplace(std::stoull(std::string(digits)), std::string(name));
  }
  ::closedir(dir);
  return copies;
}

}  // namespace

std::optional<std::string> SetAside(int dir_fd, const std::string& file_name, int& error) {
  std::map<std::uint64_t, std::string> copies = DamagedCopies(dir_fd, file_name);
  std::uint64_t number = copies.empty() ? 1 : copies.rbegin()->first + 1;
  std::optional<std::string> kept;
  for (int attempt = 0; attempt < 16 && !kept; ++attempt, ++number) {
    std::string name = file_name + std::string(kCorruptInfix) + std::to_string(number);
    // Never over anything already there, a planted name included.
    if (::renameat2(dir_fd, file_name.c_str(), dir_fd, name.c_str(), RENAME_NOREPLACE) == 0) {
      copies.emplace(number, name);
      kept = std::move(name);
    } else if (errno != EEXIST) {
      error = errno;
      return std::nullopt;
    }
  }
  if (!kept) {
    error = EEXIST;
    return std::nullopt;
  }
  while (copies.size() > kKeptDamagedCopies) {
    const std::string& oldest = copies.begin()->second;
    // A copy may be a folder that stood at the file's name; only an empty one is removed.
    if (::unlinkat(dir_fd, oldest.c_str(), 0) != 0 && errno == EISDIR &&
        ::unlinkat(dir_fd, oldest.c_str(), AT_REMOVEDIR) != 0) {
      std::fprintf(stderr, "quorvel: the old damaged settings copy %s is kept: %s\n",
                   oldest.c_str(), Reason(errno).c_str());
    }
    copies.erase(copies.begin());
  }
  return kept;
}

}  // namespace quorvel::ini
