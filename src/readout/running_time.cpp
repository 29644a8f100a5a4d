// Splits a millisecond count and words the readout. Pure functions, no state.
#include "readout/running_time.h"

#include <charconv>

namespace quorvel {

RunningTime SplitRunningTime(std::uint64_t count) {
  RunningTime time;
  time.days = count / kMillisecondsPerDay;

  // Round to the nearest whole second; an exact half goes to the even neighbour.
  const std::uint64_t whole = count / 1000;
  const std::uint64_t rest = count % 1000;
  std::uint64_t seconds_total = whole;
  // 1500 ms has the odd whole second 1 and goes up to 2; 2500 ms stays at 2.
  if (rest > 500 || (rest == 500 && whole % 2 == 1)) ++seconds_total;

  // For 90,061,500 ms, days is 1 and the total rounds to 90,062 s; 3,662 s remain in the day,
  // giving 1 hour, 1 minute and 2 seconds.
  const std::uint64_t in_day = seconds_total % 86'400;
  time.hours = static_cast<unsigned>(in_day / 3'600);
  time.minutes = static_cast<unsigned>(in_day % 3'600 / 60);
  time.seconds = static_cast<unsigned>(in_day % 60);
  return time;
}

namespace {

void Digits(std::uint64_t value, std::string& out) {
  // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its error
  // code needs no check. to_chars writes no NUL; result.ptr marks the end.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.assign(buffer, result.ptr);
}

void TwoDigits(unsigned value, std::string& out) {
  Digits(value, out);
  // 7 becomes "07" and 0 becomes "00"; 42 stays as it is.
  if (out.size() == 1) out.insert(out.begin(), '0');
}

const char* Word(std::uint64_t value, const char* singular, const char* plural) {
  return value == 1 ? singular : plural;
}

}  // namespace

void MakeReadoutTexts(const RunningTime& time, ReadoutTexts& out) {
  Digits(time.days, out.outputd);
  out.days1 = Word(time.days, "Day,", "Days,");
  Digits(time.hours, out.outputh);
  out.hours1 = Word(time.hours, "Hour,", "Hours,");
  TwoDigits(time.minutes, out.outputm);
  out.minutes1 = Word(time.minutes, "Minute,", "Minutes,");
  TwoDigits(time.seconds, out.outputs);
  out.seconds1 = Word(time.seconds, "Second", "Seconds");

  // The tip is put together from the label texts, so they must be filled first.
  std::string& tip = out.tip;
  tip.assign("Quorvel: ");
  // Zero days are left out of the tip, though outputd still holds "0": "Quorvel: 1 Hour, 01
  // Minute, 02 Seconds".
  if (time.days > 0) {
    tip.append(out.outputd).append(" ").append(out.days1).append(" ");
  }
  tip.append(out.outputh).append(" ").append(out.hours1).append(" ");
  tip.append(out.outputm).append(" ").append(out.minutes1).append(" ");
  tip.append(out.outputs).append(" ").append(out.seconds1);
}

ReadoutTexts MakeReadoutTexts(const RunningTime& time) {
  ReadoutTexts texts;
  MakeReadoutTexts(time, texts);
  return texts;
}

}  // namespace quorvel
