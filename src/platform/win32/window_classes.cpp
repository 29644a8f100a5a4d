// The window classes registered, each only once per process.
#include "platform/win32/window_classes.h"

#include "platform/win32/debug_output.h"
#include "platform/win32/main_window.h"
#include "platform/win32/wide_text.h"

namespace quorvel {

namespace {

// Registers a window class, saying so when the system refuses it.
void Register(const WNDCLASSEXW& window_class) {
  // RegisterClassExW returns the atom of the new class, and zero means failure.
  if (RegisterClassExW(&window_class) == 0) {
    ReportFailure("cannot register the window class " + Narrow(window_class.lpszClassName) +
                  ErrorSuffix(GetLastError()));
  }
}

}  // namespace

void RegisterClasses(HINSTANCE instance, HICON big_icon, HICON small_icon) {
  WNDCLASSEXW main_class{};
  main_class.cbSize = sizeof(main_class);
  // The query succeeds once this instance has the class, so a repeated call skips registration,
  // which would fail for a name already taken.
  if (!GetClassInfoExW(instance, MainWindow::ClassName(), &main_class)) {
    main_class.cbSize = sizeof(main_class);
    main_class.lpfnWndProc = DefWindowProcW;  // replaced per window at creation
    main_class.hInstance = instance;
    main_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A class brush may be a system colour index plus one, cast to HBRUSH; the one keeps index 0
    // distinct from a null brush.
    main_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    main_class.hIcon = big_icon;
    main_class.hIconSm = small_icon;
    main_class.lpszClassName = MainWindow::ClassName();
    Register(main_class);
  }
  WNDCLASSEXW owner_class{};
  owner_class.cbSize = sizeof(owner_class);
  if (!GetClassInfoExW(instance, kOwnerClass, &owner_class)) {
    owner_class.cbSize = sizeof(owner_class);
    // Only procedure, instance and name are set; the zeroed rest means no icon, cursor or
    // background, which a window that is never shown does not need.
    owner_class.lpfnWndProc = DefWindowProcW;
    owner_class.hInstance = instance;
    owner_class.lpszClassName = kOwnerClass;
    Register(owner_class);
  }
}

}  // namespace quorvel
