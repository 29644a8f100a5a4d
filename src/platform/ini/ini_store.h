// The Linux settings store: one INI file per application under the XDG config folder,
// $XDG_CONFIG_HOME/<app>/<app>.ini (~/.config when XDG_CONFIG_HOME is unset).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace quorvel {

class IniSettingsStore : public SettingsStore {
 public:
  // One entry to write.
  struct HeldEntry {
    std::string app;
    std::string section;
    std::string key;
    std::string value;
  };

  // `config_home` is the folder that holds one folder per application.
  explicit IniSettingsStore(std::filesystem::path config_home);

  // The user's XDG config folder: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
  static std::filesystem::path ConfigHome();

  std::string ReadSetting(std::string_view app, std::string_view section,
                          std::string_view key) override;
  void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view value) override;

  // Whether any write of this store left its entry unsaved; each such write says why on stderr.
  // A write that finds the lock held by another program is held back, not failed: it reads as
  // written, goes to the disk with the next write or retry, and fails only at Finish.
  bool WriteFailed() const { return write_failed_; }

  // Called whenever a write is held back by another program's lock, so that the caller can retry
  // from its event loop while one is held back.
  void SetHeldBackHook(std::function<void()> hook) { on_held_back_ = std::move(hook); }
  bool HasHeldBack() const { return !held_back_.empty(); }
  // Tries the held-back writes again, waiting for the lock no longer than a write does; true
  // when none is left.
  bool RetryHeldBack();
  // At the program's end: waits up to `patience` for the lock to write what is held back, names
  // each setting still unsaved on stderr, and returns whether every write of this store was saved.
  bool Finish(std::chrono::milliseconds patience);

  // The file that holds `app`'s entries; empty for a name that would lead out of the config
  // folder ("", ".", "..", a "/"), which then reads as "" and is never written.
  std::filesystem::path FileFor(std::string_view app) const;

 private:
  void WriteHeldBack(std::chrono::milliseconds patience);
  void Failed(std::string_view section, std::string_view key, std::string_view why);

  std::filesystem::path config_home_;
  bool write_failed_ = false;
  std::vector<HeldEntry> held_back_;  // oldest first, one per entry
  std::function<void()> on_held_back_;
  std::string said_unreadable_;  // the last unreadable file named on stderr, with its reason
};

}  // namespace quorvel
