// 100,000 ticks of Timer1 through the real Win32 window, labels and tray icon, with the messages
// they cause dispatched between them: GDI and USER objects and private bytes must not grow.
#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <psapi.h>
// clang-format on

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fake/fake_platform.h"
#include "platform/win32/main_window.h"
#include "platform/win32/message_loop.h"

namespace quorvel {
namespace {

bool OursWindow(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return pid == GetCurrentProcessId();
}

// GDI objects of this process. NOTE: Wine answers GetGuiResources with 0 (not implemented), so
// there the process's GDI handle table is walked instead; Wine takes a handle by its index alone.
DWORD GdiObjects() {
  const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (reported != 0) return reported;
  DWORD count = 0;
  for (std::uintptr_t index = 1; index < 0x10000; ++index) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++count;
  }
  return count;
}

// USER objects of this process; under Wine (see GdiObjects) its windows and menus, found by
// walking the USER handle range (0x20 up, in steps of two).
DWORD UserObjects() {
  const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  if (reported != 0) return reported;
  DWORD count = 0;
  for (std::uintptr_t value = 0x20; value < 0xfff0; value += 2) {
    const auto handle = reinterpret_cast<HWND>(value);
    if ((IsWindow(handle) && OursWindow(handle)) || IsMenu(reinterpret_cast<HMENU>(value))) {
      ++count;
    }
  }
  return count;
}

// Private bytes: the memory committed for this process alone. NOTE: Wine leaves PrivateUsage at 0
// and reports the same commit charge as PagefileUsage, which Windows keeps equal to it.
SIZE_T PrivateBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof counters);
  return counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
}

void DispatchPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchOne(message);
}

void Ticks(MainWindow& window, int count) {
  for (int i = 0; i < count; ++i) {
    window.form().Timer1_Timer();
    // Every tick's repaint and tip change is handled before the next tick, as in the program.
    DispatchPending();
  }
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[64] = {};
  GetWindowTextW(hwnd, text, 64);
  return text;
}

// The counters must see a leak at all, or the soak would pass whatever the program does.
TEST(Win32Soak, CountersSeeOneMoreObjectOfEachKindAndMoreMemory) {
  const DWORD gdi = GdiObjects();
  const DWORD user = UserObjects();
  const SIZE_T bytes = PrivateBytes();
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HMENU menu = CreatePopupMenu();
  void* block = VirtualAlloc(nullptr, 4 << 20, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(block, nullptr);
  for (std::size_t at = 0; at < (4u << 20); at += 4096) static_cast<char*>(block)[at] = 1;
  EXPECT_EQ(GdiObjects(), gdi + 1);
  EXPECT_EQ(UserObjects(), user + 1);
  EXPECT_GE(PrivateBytes(), bytes + (3u << 20));
  VirtualFree(block, 0, MEM_RELEASE);
  DestroyMenu(menu);
  DeleteObject(brush);

  // The leak the soak is there for, small heap blocks, shows in the figure under Wine too.
  constexpr int kBlocks = 100'000;
  std::vector<std::unique_ptr<char[]>> blocks;
  blocks.reserve(kBlocks);
  const SIZE_T before_blocks = PrivateBytes();
  for (int i = 0; i < kBlocks; ++i) {
    blocks.emplace_back(new char[16]);
    blocks.back()[0] = 1;
  }
  EXPECT_GE(PrivateBytes(), before_blocks + (1u << 20));
}

TEST(Win32Soak, HundredThousandTicksLeaveObjectsAndMemoryWhereTheWarmUpLeftThem) {
  constexpr int kWarmUp = 5'000;
  constexpr int kTicks = 100'000;
  // Room for the heap's own bookkeeping to settle; a leak of one small block per tick (100,000
  // x 16 bytes and more) is well beyond it.
  constexpr SIZE_T kAllowanceBytes = 512 * 1024;

  fake::Log log;
  fake::FakeSettingsStore store(log);
  fake::FakeProcess process(log);
  fake::SteppingClock clock;
  MainWindow window(GetModuleHandleW(nullptr), {store, process, clock});
  window.Start();
  ASSERT_TRUE(IsWindowVisible(window.hwnd()));
  // Only the soak's own ticks run, so the last one's count is known.
  KillTimer(window.hwnd(), MainWindow::kTickTimer);

  Ticks(window, kWarmUp);
  const DWORD gdi = GdiObjects();
  const DWORD user = UserObjects();
  const SIZE_T bytes = PrivateBytes();
  Ticks(window, kTicks);

  // The readout kept moving: the last tick's count is the warm-up's start plus 105,000 s.
  EXPECT_EQ(window.tray().TipText(), L"Quorvel: 2 Days, 5 Hours, 03 Minutes, 20 Seconds");
  EXPECT_EQ(TextOf(window.label(LabelId::kOutputs)), L"20");
  EXPECT_EQ(GdiObjects(), gdi);
  EXPECT_EQ(UserObjects(), user);
  EXPECT_LE(PrivateBytes(), bytes + kAllowanceBytes);
  std::printf("soak: GDI %lu -> %lu, USER %lu -> %lu, private %lu -> %lu KiB over %d ticks\n", gdi,
              GdiObjects(), user, UserObjects(), static_cast<unsigned long>(bytes / 1024),
              static_cast<unsigned long>(PrivateBytes() / 1024), kTicks);
}

}  // namespace
}  // namespace quorvel
