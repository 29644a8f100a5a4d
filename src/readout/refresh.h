// The refresh that each tick of Timer1 runs: one count read, nine texts written.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "readout/running_time.h"
#include "tray/tray_icon.h"

namespace quorvel {

// The eight readout labels, in the order they stand in the window, left to right.
struct ReadoutLabels {
  Label& outputd;
  Label& days1;
  Label& outputh;
  Label& hours1;
  Label& outputm;
  Label& minutes1;
  Label& outputs;
  Label& seconds1;
};

// Reads the count once, then writes the four words, the four numbers and the tip, in that order,
// each only where it differs from `shown`, which holds what the labels and the tip show; afterwards
// it holds this tick's texts. `scratch` only lends its storage: nothing in it is read before it is
// written.
void RefreshReadout(Clock& clock, const ReadoutLabels& labels, TrayIcon& tray, ReadoutTexts& shown,
                    ReadoutTexts& scratch);

// The wait, in milliseconds, from a tick at `count` to the next one of a timer of `period_ms`
// (Timer1's 1000), so that ticks come just after the clock's whole second. The readout rounds to
// the nearest second, so a tick there is half a second away from where the readout changes, and one
// that comes early or late by less than that still shows the next second; ticks that had drifted
// onto the half second would show one second twice and skip the next.
unsigned NextTickWaitMs(std::uint64_t count, unsigned period_ms);

}  // namespace quorvel
