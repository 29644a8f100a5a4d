// A settings file that cannot be read as settings is kept aside under a number of its own, the
// last few of them, so nothing the person wrote is lost.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::ini {

inline constexpr std::string_view kCorruptInfix =
    ".corrupt.";  // after the file's name, before a number
// How many damaged files are kept aside; the oldest beyond these are removed.
inline constexpr std::size_t kKeptDamagedCopies = 5;

// Moves a damaged settings file out of the way under a number of its own, one past the highest
// kept, and removes the oldest copies beyond kKeptDamagedCopies. Returns the name it is kept
// under, or nothing (with `error` set) when it could not be moved.
std::optional<std::string> SetAside(int dir_fd, const std::string& file_name, int& error);

}  // namespace quorvel::ini
