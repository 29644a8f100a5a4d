// frmQuorvel as screen readers meet it: a frame named by its caption, holding the readout as one
// line of text instead of eight separate labels ("0", "Days,", "0", "Hours," ...).
#pragma once

#include <QWidget>

namespace quorvel::qt {

class QuorvelWidget;

// Names the window and makes Frame1 stand for the readout line; the eight labels are drawn as
// before but are not offered to assistive tools one by one.
void MakeReadoutAccessible(QuorvelWidget& widget);

// The readout line: the labels' texts in reading order, joined by single spaces.
QString ReadoutLine(const QuorvelWidget& widget);

// Tells assistive tools that the readout line has changed; nothing while none is listening.
void AnnounceReadout(QuorvelWidget& widget);

}  // namespace quorvel::qt
