// One Quorvel per user session on Windows: the first start holds a mutex in the session's Local
// namespace; a later start asks that copy's main window to show itself, and ends.
#pragma once

#include "mainwindow/frm_quorvel.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

// The message a later start sends to the running copy's main window, and the answer it gets once
// the window is shown.
UINT StartedAgainMessage();
inline constexpr LRESULT kShownAnswer = 0x5155;

// Answers StartedAgainMessage at frmQuorvel's window: the window shown and brought to the front,
// or, once the shutdown has run, nothing shown and an answer that says so.
LRESULT AnswerStartedAgain(FrmQuorvel& form);

class SingleInstance {
 public:
  enum class Outcome {
    kFirst,     // no other copy in this session: this one runs
    kShown,     // the running copy showed its window: this start is done
    kNoAnswer,  // that copy did not answer in time: said on stderr and the debug output
  };

  // Holds the session's name, or asks its holder to show its window, waiting `patience_ms` at
  // most. Call before anything of the program is made: a start that hands over makes nothing.
  static SingleInstance Claim(DWORD patience_ms);

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  ~SingleInstance();

  Outcome outcome() const { return outcome_; }

 private:
  SingleInstance(Outcome outcome, HANDLE mutex) : outcome_(outcome), mutex_(mutex) {}

  Outcome outcome_;
  HANDLE mutex_;
};

}  // namespace quorvel
