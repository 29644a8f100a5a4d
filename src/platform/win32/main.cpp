// Quorvel for Windows: one copy per session, the real settings store, clock and process, the
// main window, the loop.
#include "platform/win32/main_window.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/single_instance.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // A start while this user's copy runs in the session shows that copy's window and ends,
  // having read or written no setting and made no window.
  using quorvel::SingleInstance;
  const SingleInstance single = SingleInstance::Claim(2000);
  if (single.outcome() == SingleInstance::Outcome::kShown) return 0;
  if (single.outcome() == SingleInstance::Outcome::kNoAnswer) return 1;

  quorvel::RegistrySettingsStore store;
  quorvel::Win32Process process(store);
  quorvel::Win32Clock clock;
  quorvel::MainWindow window(instance, {store, process, clock});
  // Without its main window the program has nothing to show; the reason is already on the debug
  // output.
  if (window.hwnd() == nullptr) return 1;
  window.Start();
  window.AnswerLaterStarts();
  const int status = quorvel::RunMessageLoop();
  return status != 0 ? status : (store.WriteFailed() ? 1 : 0);
}
