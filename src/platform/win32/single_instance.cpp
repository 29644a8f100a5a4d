// The session's mutex and the message that make a second start show the running copy's window.
// The system releases a mutex whose owner ends, so a copy killed or crashed leaves nothing that
// holds up the next start; the running copy answers only when asked, with no work in between.
#include "platform/win32/single_instance.h"

#include <cstdio>
#include <string>

#include "platform/win32/main_window.h"

namespace quorvel {
namespace {

constexpr wchar_t kMutexName[] = L"Local\\Quorvel.OneCopy";
constexpr DWORD kRetryMs = 20;

// One line for the user: on stderr where there is one, and on the debug output.
void Say(const std::wstring& line) {
  std::fprintf(stderr, "%ls\n", line.c_str());
  std::fflush(stderr);
  OutputDebugStringW((line + L"\n").c_str());
}

bool Owned(DWORD waited) {
  return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

}  // namespace

UINT StartedAgainMessage() {
  static const UINT message = RegisterWindowMessageW(L"Quorvel.StartedAgain");
  return message;
}

LRESULT AnswerStartedAgain(FrmQuorvel& form) {
  form.StartedAgain();
  // A copy whose shutdown has run shows nothing: the start then waits for it to end.
  return form.Ended() ? 0 : kShownAnswer;
}

SingleInstance SingleInstance::Claim(DWORD patience_ms) {
  // Owned from creation by this thread for the whole run; the Local namespace is this session's.
  const HANDLE mutex = CreateMutexW(nullptr, TRUE, kMutexName);
  if (mutex == nullptr) {
    Say(L"quorvel: cannot tell whether another copy runs (error " +
        std::to_wstring(GetLastError()) + L"); starting");
    return {Outcome::kFirst, nullptr};
  }
  if (GetLastError() != ERROR_ALREADY_EXISTS) return {Outcome::kFirst, mutex};

  const ULONGLONG deadline = GetTickCount64() + patience_ms;
  for (;;) {
    // The other copy has ended (or was killed): this start takes over.
    if (Owned(WaitForSingleObject(mutex, 0))) return {Outcome::kFirst, mutex};
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) break;
    const DWORD left = static_cast<DWORD>(deadline - now);
    if (const HWND window = FindWindowW(MainWindow::ClassName(), nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      // NOTE: the user started this program, so it may bring a window to the front; the running
      // copy may do so only when allowed, or Windows flashes its button instead.
      AllowSetForegroundWindow(owner);
      DWORD_PTR answer = 0;
      if (SendMessageTimeoutW(window, StartedAgainMessage(), 0, 0, SMTO_ABORTIFHUNG, left,
                              &answer) != 0) {
        if (answer == static_cast<DWORD_PTR>(kShownAnswer)) {
          CloseHandle(mutex);
          return {Outcome::kShown, nullptr};
        }
      } else if (GetLastError() == ERROR_TIMEOUT || GetTickCount64() >= deadline) {
        break;  // hung, or busy past the time given
      }
    }
    // Still starting up or ending: its window is not there yet, or does not answer yet.
    if (Owned(WaitForSingleObject(mutex, kRetryMs))) return {Outcome::kFirst, mutex};
  }
  CloseHandle(mutex);
  Say(L"quorvel: a copy already running in this session did not answer within " +
      std::to_wstring(patience_ms / 1000) + L" s");
  return {Outcome::kNoAnswer, nullptr};
}

SingleInstance::SingleInstance(SingleInstance&& other) noexcept
    : outcome_(other.outcome_), mutex_(other.mutex_) {
  other.mutex_ = nullptr;
}

SingleInstance::~SingleInstance() {
  if (mutex_ == nullptr) return;
  ReleaseMutex(mutex_);
  CloseHandle(mutex_);
}

}  // namespace quorvel
