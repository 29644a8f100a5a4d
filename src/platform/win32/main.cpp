// Quorvel for Windows: the real settings store, clock and process, the main window, the loop.
#include "platform/win32/main_window.h"
#include "platform/win32/registry_store.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  quorvel::RegistrySettingsStore store;
  quorvel::Win32Process process(store);
  quorvel::Win32Clock clock;
  quorvel::MainWindow window(instance, {store, process, clock});
  // Without its main window the program has nothing to show; the reason is already on the debug
  // output.
  if (window.hwnd() == nullptr) return 1;
  window.Start();
  const int status = quorvel::RunMessageLoop();
  return status != 0 ? status : (store.WriteFailed() ? 1 : 0);
}
