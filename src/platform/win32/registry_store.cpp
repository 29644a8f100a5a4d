// Reading and writing the settings as REG_SZ values. Anything that is not a plain, sanely sized
// REG_SZ reads as "", so a hand-edited or damaged value never turns into garbage.
#include "platform/win32/registry_store.h"

#include <array>
#include <utility>

#include "platform/win32/wide_text.h"

namespace quorvel {

RegistrySettingsStore::RegistrySettingsStore(HKEY root, std::wstring base)
    : root_(root), base_(std::move(base)) {}

std::wstring RegistrySettingsStore::KeyPath(std::string_view app, std::string_view section) const {
  std::wstring path = base_;
  path += L'\\';
  path += Widen(app);
  path += L'\\';
  path += Widen(section);
  return path;
}

std::string RegistrySettingsStore::ReadSetting(std::string_view app, std::string_view section,
                                               std::string_view key) {
  const std::wstring path = KeyPath(app, section);
  const std::wstring name = Widen(key);
  std::array<wchar_t, kMaxValueChars + 1> buffer{};
  DWORD bytes = static_cast<DWORD>(sizeof(buffer));
  // REG_EXPAND_SZ would otherwise be expanded and pass as REG_SZ; it is a value of another type.
  const LSTATUS status = RegGetValueW(root_, path.c_str(), name.c_str(),
                                      RRF_RT_REG_SZ | RRF_NOEXPAND, nullptr, buffer.data(), &bytes);
  // Absent, another type, or longer than the buffer (ERROR_MORE_DATA): all read as "".
  if (status != ERROR_SUCCESS) return {};
  // NOTE: RegGetValueW does not add a terminator when an unterminated value fills the buffer
  // exactly (Wine), so the length comes from the byte count and the first NUL within it.
  std::size_t length = bytes / sizeof(wchar_t);
  if (length > kMaxValueChars) length = kMaxValueChars;
  std::wstring_view text(buffer.data(), length);
  if (const std::size_t nul = text.find(L'\0'); nul != std::wstring_view::npos) {
    text = text.substr(0, nul);
  }
  return Narrow(text);
}

void RegistrySettingsStore::WriteSetting(std::string_view app, std::string_view section,
                                         std::string_view key, std::string_view value) {
  const std::wstring path = KeyPath(app, section);
  const std::wstring name = Widen(key);
  const std::wstring text = Widen(value);
  HKEY handle = nullptr;
  if (RegCreateKeyExW(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                      nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  // The terminating NUL is part of a REG_SZ's data.
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  RegSetValueExW(handle, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 bytes);
  // No RegFlushKey: once RegSetValueExW returns, the value is the system's, not this process's;
  // every reader sees it and it outlives ExitProcess. Flushing only guards against power loss,
  // at the price of a synchronous disk write on every use of Always On Top.
  RegCloseKey(handle);
}

}  // namespace quorvel
