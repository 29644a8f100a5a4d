// Where the settings folders live: the user's XDG config folder.
#pragma once

#include <filesystem>

namespace quorvel::ini {

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config: $HOME's, or without one the
// password database's home; empty when there is no home at all.
std::filesystem::path XdgConfigHome();

}  // namespace quorvel::ini
