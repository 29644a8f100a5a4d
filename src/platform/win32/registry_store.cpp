// Reading and writing the settings as REG_SZ values. Anything that is not a plain, sanely sized,
// properly terminated REG_SZ reads as "", so a hand-edited or damaged value never turns into
// garbage.
#include "platform/win32/registry_store.h"

#include <array>
#include <optional>
#include <utility>

#include "platform/win32/debug_output.h"
#include "platform/win32/wide_text.h"

namespace quorvel {

std::optional<std::wstring_view> RegistrySettingsStore::WellFormedText(const wchar_t* data,
                                                                       DWORD bytes) {
  // Whole UTF-16 units, ending in the one NUL that terminates the text, and none before it: a
  // value that is cut, unterminated or carries a second text is not one this program wrote.
  if (bytes % sizeof(wchar_t) != 0 || bytes < sizeof(wchar_t)) return {};
  const std::size_t units = bytes / sizeof(wchar_t);
  if (units > kMaxValueChars + 1 || data[units - 1] != L'\0') return {};
  const std::wstring_view text(data, units - 1);
  if (text.find(L'\0') != std::wstring_view::npos) return {};
  return text;
}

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
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root_, path.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return {};
  // One unit more than the longest value and its terminator, so a value that fills the buffer
  // shows as too long instead of passing as cut.
  std::array<wchar_t, kMaxValueChars + 2> buffer{};
  DWORD type = REG_NONE;
  DWORD bytes = static_cast<DWORD>(sizeof(buffer));
  // NOTE: RegQueryValueExW hands back the stored bytes as they are; RegGetValueW would add a
  // terminator of its own and hide a value that lacks one.
  const LSTATUS status = RegQueryValueExW(handle, name.c_str(), nullptr, &type,
                                          reinterpret_cast<BYTE*>(buffer.data()), &bytes);
  RegCloseKey(handle);
  // Absent, or longer than any value we write (ERROR_MORE_DATA): read as "".
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  const std::optional<std::wstring_view> text = WellFormedText(buffer.data(), bytes);
  return text ? Narrow(*text) : std::string();
}

void RegistrySettingsStore::WriteSetting(std::string_view app, std::string_view section,
                                         std::string_view key, std::string_view value) {
  const std::wstring path = KeyPath(app, section);
  const std::wstring name = Widen(key);
  const std::wstring text = Widen(value);
  HKEY handle = nullptr;
  LSTATUS status = RegCreateKeyExW(root_, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status == ERROR_SUCCESS) {
    // The terminating NUL is part of a REG_SZ's data.
    const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(handle, name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()), bytes);
    // No RegFlushKey: once RegSetValueExW returns, the value is the system's, not this
    // process's; every reader sees it and it outlives ExitProcess. Flushing only guards against
    // power loss, at the price of a synchronous disk write on every use of Always On Top.
    RegCloseKey(handle);
  }
  if (status == ERROR_SUCCESS) return;
  // The earlier value stays as it was; the program goes on, and says so.
  write_failed_ = true;
  std::string what = "setting ";
  what.append(section).append("/").append(key).append(" not saved");
  ReportFailure(what + ErrorSuffix(static_cast<DWORD>(status), true));
}

}  // namespace quorvel
