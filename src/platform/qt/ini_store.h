// The Linux settings store: one INI file per application under the XDG config folder,
// $XDG_CONFIG_HOME/<app>/<app>.ini (~/.config when XDG_CONFIG_HOME is unset).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quorvel {

class IniSettingsStore : public SettingsStore {
 public:
  // `config_home` is the folder that holds one folder per application.
  explicit IniSettingsStore(std::filesystem::path config_home);

  // The user's XDG config folder: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
  static std::filesystem::path ConfigHome();

  std::string ReadSetting(std::string_view app, std::string_view section,
                          std::string_view key) override;
  void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view value) override;

  // Whether any write of this store left its entry unsaved; each such write says why on stderr.
  bool WriteFailed() const { return write_failed_; }

  // The file that holds `app`'s entries; empty for a name that would lead out of the config
  // folder ("", ".", "..", a "/"), which then reads as "" and is never written.
  std::filesystem::path FileFor(std::string_view app) const;

 private:
  std::filesystem::path config_home_;
  bool write_failed_ = false;
};

}  // namespace quorvel
