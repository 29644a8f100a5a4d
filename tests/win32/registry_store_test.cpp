// The registry store on the real registry: round trips, folded key names, values that a hand
// edit or another program left that must read as absent rather than as garbage, and writes that
// the registry refuses.
#include <gtest/gtest.h>

#include <string>

#include "failure_support.h"
#include "platform/win32/registry_store.h"

#include <sddl.h>

namespace quorvel {
namespace {

constexpr wchar_t kBase[] = L"Software\\QuorvelStoreTest";

class RegistryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kBase); }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kBase); }

  // Stores raw data under Quorvel\WindowPos, bypassing the store.
  void Raw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
    HKEY key = nullptr;
    const std::wstring path = store.KeyPath("Quorvel", "WindowPos");
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes);
    RegCloseKey(key);
  }

  RegistrySettingsStore store{HKEY_CURRENT_USER, kBase};
};

TEST_F(RegistryStoreTest, WritesReadBackExactlyAndKeyNamesFoldCase) {
  EXPECT_EQ(store.ReadSetting("Quorvel", "Options", "Top"), "");
  store.WriteSetting("Quorvel", "Options", "top", "yes");
  EXPECT_EQ(store.ReadSetting("Quorvel", "Options", "Top"), "yes");
  store.WriteSetting("Quorvel", "WindowPos", "Left", "-12,5");
  store.WriteSetting("Quorvel", "WindowPos", "Left", "1860");
  EXPECT_EQ(store.ReadSetting("Quorvel", "WindowPos", "LEFT"), "1860");
  store.WriteSetting("Quorvel", "WindowPos", "Mini",
                     "Gr\xC3\xB6\xC3\x9F"
                     "e");
  EXPECT_EQ(store.ReadSetting("Quorvel", "WindowPos", "Mini"),
            "Gr\xC3\xB6\xC3\x9F"
            "e");
  EXPECT_EQ(store.ReadSetting("Quorvel", "Options", "Left"), "");

  // A REG_SZ, its terminating NUL counted in the data.
  DWORD type = 0;
  DWORD bytes = 0;
  const std::wstring path = store.KeyPath("Quorvel", "WindowPos");
  ASSERT_EQ(
      RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"Left", RRF_RT_ANY, &type, nullptr, &bytes),
      ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(bytes, 5 * sizeof(wchar_t));
}

TEST_F(RegistryStoreTest, ValuesThatAreNotPlainTextReadAsAbsent) {
  const DWORD number = 45000;
  Raw(L"Top", REG_DWORD, &number, sizeof(number));
  const wchar_t expand[] = L"%SystemRoot%";
  Raw(L"Left", REG_EXPAND_SZ, expand, sizeof(expand));
  const wchar_t multi[] = L"yes\0no\0";
  Raw(L"Mini", REG_MULTI_SZ, multi, sizeof(multi));
  const std::wstring huge(RegistrySettingsStore::kMaxValueChars + 10, L'9');
  Raw(L"Huge", REG_SZ, huge.c_str(), static_cast<DWORD>((huge.size() + 1) * sizeof(wchar_t)));
  const unsigned char odd[] = {'y', 0, 'e'};  // half a character at the end
  Raw(L"Odd", REG_BINARY, odd, sizeof(odd));
  for (const char* key : {"Top", "Left", "Mini", "Huge", "Odd"}) {
    EXPECT_EQ(store.ReadSetting("Quorvel", "WindowPos", key), "") << key;
  }
}

TEST_F(RegistryStoreTest, TextWhoseLengthOrTerminatorIsWrongReadsAsAbsent) {
  constexpr DWORD kMax = RegistrySettingsStore::kMaxValueChars;
  // A hand edit that dropped the NUL: 1,025 characters, the last ones a real place.
  std::wstring place(kMax + 1, L'0');
  place.replace(place.size() - 4, 4, L"1500");
  const std::wstring longest(kMax, L'7');
  struct Case {
    const char* what;
    std::wstring data;  // the value's bytes exactly, terminator included or not
    DWORD bytes;        // 0: all of `data`
    const char* read;
  };
  const Case cases[] = {
      {"terminated", std::wstring(L"yes\0", 4), 0, "yes"},
      {"empty, terminated", std::wstring(L"\0", 1), 0, ""},
      {"the longest, terminated", longest + L'\0', 0, nullptr},
      {"unterminated", L"yes", 0, ""},
      {"no bytes at all", L"", 0, ""},
      {"1,025 characters, unterminated", place, 0, ""},
      {"1,024 characters, unterminated", longest, 0, ""},
      {"a second text after the NUL", std::wstring(L"no\0tail\0", 8), 0, ""},
      {"half a character at the end", std::wstring(L"yes\0", 4), 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DWORD bytes =
        c.bytes != 0 ? c.bytes : static_cast<DWORD>(c.data.size() * sizeof(wchar_t));
    // NOTE: RegSetValueExW counts a NUL that follows unterminated text as its terminator, so
    // the bytes after the value's own are never a NUL here.
    const std::wstring stored = c.data + L'X';
    Raw(L"Top", REG_SZ, stored.data(), bytes);
    const std::string expected = c.read != nullptr ? c.read : std::string(kMax, '7');
    EXPECT_EQ(store.ReadSetting("Quorvel", "WindowPos", "Top"), expected);
  }
}

// A section key that may be read but not written (its access list grants reading and deleting
// alone), and one that can never be made (a lasting key cannot be made under a volatile one):
// the old value stays, one line on the debug output names the setting and the system's reason,
// the store remembers it for the exit status, and the other section is still written.
TEST_F(RegistryStoreTest, AWriteTheRegistryRefusesKeepsTheValueAndSaysSoInOneLine) {
  struct Case {
    const char* what;
    void (*arrange)(RegistrySettingsStore& target);
    const char* error;
    const char* kept;    // what Mini reads afterwards
    bool other_section;  // whether Options can still be written
  };
  const Case cases[] = {
      {"read-only section key",
       [](RegistrySettingsStore& target) {
         target.WriteSetting("Quorvel", "WindowPos", "Mini", "no");
         HKEY key = nullptr;
         const std::wstring path = target.KeyPath("Quorvel", "WindowPos");
         ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC, &key),
                   ERROR_SUCCESS);
         PSECURITY_DESCRIPTOR read_only = nullptr;
         ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
             L"D:P(A;;KRSD;;;WD)", SDDL_REVISION_1, &read_only, nullptr));
         ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, read_only), ERROR_SUCCESS);
         LocalFree(read_only);
         RegCloseKey(key);
       },
       "(error 5)", "no", true},
      {"volatile application key",
       [](RegistrySettingsStore&) {
         HKEY key = nullptr;
         const std::wstring path = std::wstring(kBase) + L"\\Quorvel";
         ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                                   KEY_ALL_ACCESS, nullptr, &key, nullptr),
                   ERROR_SUCCESS);
         RegCloseKey(key);
       },
       "(error 1021)", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RegDeleteTreeW(HKEY_CURRENT_USER, kBase);
    RegistrySettingsStore fresh{HKEY_CURRENT_USER, kBase};
    c.arrange(fresh);
    EXPECT_FALSE(fresh.WriteFailed());
    test::DebugLines debug;
    fresh.WriteSetting("Quorvel", "WindowPos", "Mini", "yes");
    if (c.other_section) fresh.WriteSetting("Quorvel", "Options", "top", "yes");
    const std::vector<std::string> lines = debug.Take();
    EXPECT_TRUE(fresh.WriteFailed());
    EXPECT_EQ(fresh.ReadSetting("Quorvel", "WindowPos", "Mini"), c.kept);
    if (c.other_section) {
      EXPECT_EQ(fresh.ReadSetting("Quorvel", "Options", "Top"), "yes");
    }
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_EQ(line.rfind("quorvel: setting WindowPos/Mini not saved: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.error), std::string::npos) << line;
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

TEST_F(RegistryStoreTest, WritesThatSucceedSayNothing) {
  test::DebugLines debug;
  store.WriteSetting("Quorvel", "WindowPos", "Mini", "no");
  store.WriteSetting("Quorvel", "Options", "top", "yes");
  EXPECT_FALSE(store.WriteFailed());
  EXPECT_TRUE(debug.Take().empty());
}

}  // namespace
}  // namespace quorvel
