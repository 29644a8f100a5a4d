// Quorvel.exe's resources as Windows reads them: the version record, the application icon first
// (the one Explorer shows), the tray icon, and the manifest.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/resource_ids.h"
#include "platform/win32/win32_api.h"

namespace {

// Path of the executable under test. wmain sets it from the command line before RUN_ALL_TESTS, and
// each test opens the file by this path, so its resources are read without running it.
std::wstring g_exe;

#pragma pack(push, 2)
// One 14-byte entry of an icon group as stored in the resource. Without the 2-byte packing the
// compiler would pad it to 16, and from the second entry on every field would be read from the
// wrong offset.
struct IconDirEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
// The header is 6 bytes with the entries directly after it, which again needs the packing. The
// array is declared with one element but stands for `count` of them.
struct IconDir {
  WORD reserved, type, count;
  IconDirEntry entries[1];
};
#pragma pack(pop)

// The block name 040904B0 is language 0x0409 followed by code page 0x04B0, which is 1200: the same
// pair the test below expects in the Translation value. A string that is missing comes back empty,
// so the comparison fails instead of reading through a null pointer.
std::wstring VersionString(const std::vector<BYTE>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(Resources, VersionRecordIsQuorvel10200002InUsEnglish) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(g_exe.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(g_exe.c_str(), 0, size, info.data()));

  // VerQueryValueW hands back pointers into `info`, so the buffer must outlive `fixed` and
  // `translation`.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  // Each half packs two 16-bit numbers, the higher part first: 0x00010002 is 1.2 and 0x00000002 is
  // 0.2, together 1.2.0.2.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000002u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010002u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0x00000002u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length));
  ASSERT_GE(length, 4u);
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 1200);

  EXPECT_EQ(VersionString(info, L"ProductName"), L"Quorvel");
  EXPECT_EQ(VersionString(info, L"FileVersion"), L"1.02.0002");
  EXPECT_EQ(VersionString(info, L"ProductVersion"), L"1.02.0002");
  EXPECT_EQ(VersionString(info, L"CompanyName"), L"the Quorvel developers");
  EXPECT_EQ(VersionString(info, L"LegalCopyright"), L"Copyright 2026 the Quorvel developers (MIT)");
}

// For a resource named by number, the name pointer is the number itself, so it is kept as an
// integer and never dereferenced.
BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR first) {
  *reinterpret_cast<ULONG_PTR*>(first) = reinterpret_cast<ULONG_PTR>(name);
  return FALSE;  // the first one is enough
}

// The sizes and colour depths of the icon group `id`.
std::vector<std::pair<int, int>> IconImages(HMODULE module, int id) {
  std::vector<std::pair<int, int>> images;
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14));
  if (found == nullptr) return images;
  const auto* dir = static_cast<const IconDir*>(LockResource(LoadResource(module, found)));
  // A null `dir` leaves the list empty, just as a missing group does, and the caller's comparison
  // then fails.
  for (WORD i = 0; dir != nullptr && i < dir->count; ++i) {
    const IconDirEntry& entry = dir->entries[i];
    // The width is a single byte, so the format writes 256 as 0.
    images.emplace_back(entry.width == 0 ? 256 : entry.width, entry.bit_count);
  }
  // Sorting makes the comparison independent of the order of the images within the group.
  std::sort(images.begin(), images.end());
  return images;
}

TEST(Resources, ApplicationIconComesFirstThenTheTrayIconAndTheManifest) {
  const HMODULE module = LoadLibraryExW(g_exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  ULONG_PTR first = 0;
  EnumResourceNamesW(module, MAKEINTRESOURCEW(14), FirstName, reinterpret_cast<LONG_PTR>(&first));
  EXPECT_EQ(first, static_cast<ULONG_PTR>(QUORVEL_IDI_APP));

  using Images = std::vector<std::pair<int, int>>;
  // The palette pictures for shells without alpha, and 32 bits with alpha for 100 to 200 %.
  EXPECT_EQ(IconImages(module, QUORVEL_IDI_APP),
            (Images{{16, 8}, {16, 32}, {20, 32}, {24, 32}, {32, 8}, {32, 32}, {40, 32}, {48, 32}}));
  EXPECT_EQ(IconImages(module, QUORVEL_IDI_TRAY),
            (Images{{16, 4}, {16, 32}, {20, 32}, {24, 32}, {32, 4}, {32, 32}, {40, 32}, {48, 32}}));
  EXPECT_NE(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), nullptr);
  FreeLibrary(module);
}

// Windows reads the manifest for the rights the program starts with: asInvoker means never an
// elevation prompt and no file or registry virtualisation, also under an administrator account.
TEST(Resources, ManifestAsksToRunWithTheUsersOwnRights) {
  const HMODULE module = LoadLibraryExW(g_exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
  ASSERT_NE(bytes, nullptr);
  // Resource data carries no terminating NUL, so the length comes from SizeofResource. The copy
  // must be made before FreeLibrary unmaps the bytes.
  const std::string manifest(bytes, SizeofResource(module, found));
  FreeLibrary(module);
  const std::size_t trust = manifest.find("<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">");
  ASSERT_NE(trust, std::string::npos) << manifest;
  // The search starts at `trust`, so a level that stands before the trustInfo element does not
  // count.
  const std::size_t level = manifest.find("<requestedExecutionLevel level=\"asInvoker\"", trust);
  EXPECT_NE(level, std::string::npos) << manifest;
  EXPECT_EQ(manifest.find("requireAdministrator"), std::string::npos);
  EXPECT_EQ(manifest.find("highestAvailable"), std::string::npos);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed its own flags from argv, so argv[1] is the path. Without
  // one the program exits with 2 and runs no test.
  if (argc < 2) return 2;
  g_exe = argv[1];
  return RUN_ALL_TESTS();
}
