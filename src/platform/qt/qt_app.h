// Quorvel on Qt: every platform object of frmQuorvel made from Qt, wired to the handlers.
#pragma once

#include <QTimer>
#include <array>
#include <memory>

#include "mainwindow/frm_quorvel.h"
#include "platform/qt/qt_about.h"
#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_readout_widget.h"
#include "platform/qt/qt_system.h"
#include "platform/qt/qt_tray.h"
#include "platform/qt/qt_window.h"

namespace quorvel::qt {

class QtQuorvel : private ReadoutSurface {
 public:
  // The settings store, the process end and the clock come from the caller, so a test can watch
  // or drive them.
  QtQuorvel(SettingsStore& store, Process& process, Clock& clock);
  QtQuorvel(const QtQuorvel&) = delete;
  QtQuorvel& operator=(const QtQuorvel&) = delete;

  // The program's start, in the order both backends keep: the load handler and the window shown
  // unless hidden, then the tray icon offered, then Timer1 started.
  void Start();
  // The system closes the window (session end, a signal): the same as its close box.
  void SystemClose();

  FrmQuorvel& form() { return form_; }
  QuorvelWidget& widget() { return widget_; }
  QtWindow& window() { return window_; }
  QtPopupMenu& menu() { return menu_; }
  QtTrayIcon& tray() { return tray_; }
  QTimer& timer() { return timer_; }

 private:
  // The day number grows: the window widens to the right, its corner where it stood.
  void ApplyGeometry(const ReadoutGeometry& geometry) override;
  // Sets the wait for Timer1's next tick so that it comes just after a whole second of the clock.
  void KeepTickOnTheSecond();

  Twips twips_;
  QtWindow window_;        // owns the widget
  QuorvelWidget& widget_;  // window_'s widget, as frmQuorvel's surface
  std::array<QtLabel, kLabelCount> labels_;
  QtPopupMenu menu_;
  QtTrayIcon tray_;
  QtClipboard clipboard_;
  QtScreen screen_;
  QtLocale locale_;
  QtWindowFactory factory_;
  FrmQuorvel form_;
  Clock& clock_;
  QTimer timer_;
};

}  // namespace quorvel::qt
