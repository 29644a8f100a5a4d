// One tick of the readout.
#include "readout/refresh.h"

namespace quorvel {

void RefreshReadout(Clock& clock, const ReadoutLabels& labels, TrayIcon& tray,
                    ReadoutTexts& scratch) {
  const std::uint64_t count = clock.MillisecondsSinceStart();
  MakeReadoutTexts(SplitRunningTime(count), scratch);

  labels.days1.SetCaption(scratch.days1);
  labels.hours1.SetCaption(scratch.hours1);
  labels.minutes1.SetCaption(scratch.minutes1);
  labels.seconds1.SetCaption(scratch.seconds1);
  labels.outputd.SetCaption(scratch.outputd);
  labels.outputh.SetCaption(scratch.outputh);
  labels.outputm.SetCaption(scratch.outputm);
  labels.outputs.SetCaption(scratch.outputs);
  tray.SetTipText(scratch.tip);
}

}  // namespace quorvel
