// frmQuorvel as screen readers meet it: a frame named by its caption, holding the readout as one
// line of text instead of eight separate labels ("0", "Days,", "0", "Hours," ...).
#pragma once

#include <QWidget>

namespace quorvel::qt {

class QuorvelWidget;

// Makes frmQuorvel's window a frame and Frame1 the readout line for assistive tools. Called before
// the window is made: Qt keeps the first accessible interface made for a widget, and Qt 6.8 makes
// the window's as soon as its caption is set.
void InstallReadoutAccessibility();

// Names the window and makes Frame1 stand for the readout line; the eight labels are drawn as
// before but are not offered to assistive tools one by one.
void MakeReadoutAccessible(QuorvelWidget& widget);

// The readout line: the labels' texts in reading order, joined by single spaces.
QString ReadoutLine(const QuorvelWidget& widget);

// Tells assistive tools that the readout line has changed; nothing while none is listening.
void AnnounceReadout(QuorvelWidget& widget);

}  // namespace quorvel::qt
