// The refresh that each tick of Timer1 runs: one count read, nine texts written.
#pragma once

#include <array>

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

}  // namespace quorvel
