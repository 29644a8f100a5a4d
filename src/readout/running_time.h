// The running-time arithmetic: a millisecond count split into days, hours, minutes and seconds,
// and the nine texts one refresh shows (eight labels and the tray tip).
#pragma once

#include <cstdint>
#include <string>

namespace quorvel {

struct RunningTime {
  std::uint64_t days = 0;  // completed days of the exact count
  unsigned hours = 0;      // the rest come from the count rounded to the nearest second
  unsigned minutes = 0;
  unsigned seconds = 0;

  friend bool operator==(const RunningTime&, const RunningTime&) = default;
};

struct ReadoutTexts {
  std::string outputd;
  std::string days1;
  std::string outputh;
  std::string hours1;
  std::string outputm;
  std::string minutes1;
  std::string outputs;
  std::string seconds1;
  std::string tip;

  friend bool operator==(const ReadoutTexts&, const ReadoutTexts&) = default;
};

inline constexpr std::uint64_t kMillisecondsPerDay = 86'400'000;

// `count` is milliseconds since the system started.
RunningTime SplitRunningTime(std::uint64_t count);

ReadoutTexts MakeReadoutTexts(const RunningTime& time);

// Fills `out` in place, reusing its storage, so a tick need not allocate.
void MakeReadoutTexts(const RunningTime& time, ReadoutTexts& out);

}  // namespace quorvel
