// The Windows settings store: HKEY_CURRENT_USER\Software\<app>\<section>, one REG_SZ per key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

class RegistrySettingsStore : public SettingsStore {
 public:
  // The longest value, in UTF-16 units, that reads back; anything longer reads as absent.
  static constexpr DWORD kMaxValueChars = 1024;

  // `base` is the key under `root` that holds one key per application.
  explicit RegistrySettingsStore(HKEY root = HKEY_CURRENT_USER, std::wstring base = L"Software");

  std::string ReadSetting(std::string_view app, std::string_view section,
                          std::string_view key) override;
  void WriteSetting(std::string_view app, std::string_view section, std::string_view key,
                    std::string_view value) override;

  // The text of a REG_SZ's `bytes` of data, or nothing when the data is not exactly one
  // terminated text of at most kMaxValueChars units.
  static std::optional<std::wstring_view> WellFormedText(const wchar_t* data, DWORD bytes);

  // The key path, below the root, that holds `section` of `app`.
  std::wstring KeyPath(std::string_view app, std::string_view section) const;

  // Whether a write has failed since the start; each failure was reported as it happened.
  bool WriteFailed() const { return write_failed_; }

 private:
  HKEY root_;
  std::wstring base_;
  bool write_failed_ = false;
};

}  // namespace quorvel
