// One tick of the readout.
#include "readout/refresh.h"

#include <algorithm>
#include <string>

namespace quorvel {

namespace {

// Most ticks change one label of the eight: the others are not written, so they cost the backend
// neither a conversion nor a repaint, and only a changed text is copied.
void Write(Label& label, const std::string& text, std::string& shown) {
  if (text == shown) return;
  shown.assign(text);
  label.SetCaption(shown);
}

}  // namespace

void RefreshReadout(Clock& clock, const ReadoutLabels& labels, TrayIcon& tray, ReadoutTexts& shown,
                    ReadoutTexts& scratch) {
  const std::uint64_t count = clock.MillisecondsSinceStart();
  MakeReadoutTexts(SplitRunningTime(count), scratch);

  Write(labels.days1, scratch.days1, shown.days1);
  Write(labels.hours1, scratch.hours1, shown.hours1);
  Write(labels.minutes1, scratch.minutes1, shown.minutes1);
  Write(labels.seconds1, scratch.seconds1, shown.seconds1);
  Write(labels.outputd, scratch.outputd, shown.outputd);
  Write(labels.outputh, scratch.outputh, shown.outputh);
  Write(labels.outputm, scratch.outputm, shown.outputm);
  Write(labels.outputs, scratch.outputs, shown.outputs);
  // Two ticks in one second carry the same tip.
  if (scratch.tip != shown.tip) {
    shown.tip.assign(scratch.tip);
    tray.SetTipText(shown.tip);
  }
}

unsigned NextTickWaitMs(std::uint64_t count, unsigned period_ms) {
  const std::uint64_t period = period_ms;
  const std::uint64_t phase = count % period;
  if (phase < period / 2) return static_cast<unsigned>(period - phase);
  // Past the half second (the first tick, or one that came late), the readout already shows the
  // next second: the tick after it comes past the next half second and little more than a second
  // later, so each still shows a new second while the ticks go back to the whole second.
  const std::uint64_t longest_wait = period + period / 20;
  return static_cast<unsigned>(std::min(2 * period - phase, longest_wait));
}

}  // namespace quorvel
