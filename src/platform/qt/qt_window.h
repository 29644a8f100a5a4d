// frmQuorvel on Qt Widgets: the window, Frame1 and the eight readout labels built from the layout
// table, their mouse presses forwarded to the handlers, and the Window operations on a QWidget.
#pragma once

#include <QFrame>
#include <QGlyphRun>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "mainwindow/frm_quorvel.h"
#include "platform/platform.h"
#include "platform/qt/x11_watch.h"

namespace quorvel::qt {

// Twips to pixels and back on one screen. Widgets are laid out in Qt's logical pixels; every
// window edge, frame extent and size that the window system reports or is told is in its device
// pixels, `device_ratio` of them to a logical pixel, and never mixed with logical ones.
struct Twips {
  int dpi = 96;  // Qt's logical pixels per logical inch
  double device_ratio = 1.0;
  int ToPixels(double twips) const { return TwipsToPixels(twips, dpi); }
  // A control's place from a layout table, in Qt's logical pixels.
  QRect ToPixels(const Rect& place) const;
  float FromPixels(int pixels) const { return static_cast<float>(PixelsToTwips(pixels, dpi)); }
  double DevicePixelsPerInch() const { return dpi * device_ratio; }
  int ToDevicePixels(double twips) const { return TwipsToPixels(twips, DevicePixelsPerInch()); }
  float FromDevicePixels(int pixels) const {
    return static_cast<float>(PixelsToTwips(pixels, DevicePixelsPerInch()));
  }
  // A length Qt gives only in logical pixels (a widget's or the screen's size), in device pixels
  // the way Qt itself scales it.
  int LogicalToDevice(int pixels) const;
  static Twips OfPrimaryScreen();
};

// The handlers' button value (left 1, right 2, middle 4) and shift state (shift 1, ctrl 2, alt 4).
std::int16_t ButtonValue(Qt::MouseButton button);
std::int16_t ShiftValue(Qt::KeyboardModifiers modifiers);

// Calls `exposed` at every expose event of the window it filters.
class ExposeWatch : public QObject {
 public:
  explicit ExposeWatch(std::function<void()> exposed) : exposed_(std::move(exposed)) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> exposed_;
};

// The Window operations on one top-level QWidget, which this object owns: it is deleted with it,
// or soon after Close().
class QtWindow : public Window {
 public:
  // The window has a taskbar button until SetTaskbarButton(false).
  QtWindow(std::unique_ptr<QWidget> widget, Twips twips);
  QtWindow(const QtWindow&) = delete;
  QtWindow& operator=(const QtWindow&) = delete;
  ~QtWindow() override;

  WindowState State() const override;
  void SetState(WindowState state) override;
  void SetVisible(bool visible) override;
  float Top() const override;
  float Left() const override;
  void Move(float left, float top) override;
  bool PositionKnown() const override;
  float MaxEdgeTwips() const override;
  float OuterWidth() const override;
  float OuterHeight() const override;
  void SetTopmost(bool topmost) override;
  void SetTaskbarButton(bool shown) override;
  void Activate() override;
  void Close() override;
  // Runs `resize` and puts a shown window's client area back where it stood.
  void KeepingCorner(const std::function<void()>& resize);

  QWidget* widget() const { return widget_; }
  // True while hidden by Close(); the widget is deleted soon after.
  bool closed() const { return closed_; }

 private:
  void WriteStatesBeforeMap();
  void AllowedActionsChanged();
  // Puts a shown window's client area's top-left corner at `client`, in device pixels.
  void PlaceClient(QPoint client);
  // Asks for a window about to be mapped with its frame's outer corner at `outer`.
  void PlaceBeforeMap(QPoint outer);
  // Where the client area's top-left corner stands, in device pixels.
  QPoint ClientOrigin() const;
  // Where the frame's outer top-left corner stands, in device pixels.
  QPoint OuterOrigin() const;
  void AnswerTitleBarState(Qt::WindowState state);
  void KeepAskedPlace();
  void RememberPlace();

  QPointer<QWidget> widget_;
  Twips twips_;
  // The window manager will not minimise a window without a taskbar button (xfwm4), so this
  // window keeps its button there: being able to hide it in the tray comes first.
  bool wm_refuses_minimise_ = false;
  std::unique_ptr<x11::AllowedActionsWatch> allowed_actions_;
  bool closed_ = false;
  // While the window is not on screen: where its frame's outer corner was asked to stand, or
  // stood when it was hidden, in device pixels. Qt's own record of it is only as exact as a
  // logical pixel.
  std::optional<QPoint> offscreen_outer_;
  // X11: where the frame's outer corner was asked to stand when the window was last mapped, until
  // the window manager has placed it.
  std::optional<QPoint> asked_outer_;
  bool framed_before_ = false;
  std::unique_ptr<ExposeWatch> first_expose_;  // X11: mapped at least once
  QMetaObject::Connection title_bar_states_;   // Wayland only
  bool answering_ = false;
  // X11: the outer place last seen, for a shutdown after the X server has gone.
  QTimer remember_place_;
  bool place_remembered_ = false;
  float remembered_top_ = 0;
  float remembered_left_ = 0;
};

class ReadoutLabel;

class QtLabel : public Label {
 public:
  explicit QtLabel(ReadoutLabel* label) : label_(label) {}
  void SetCaption(std::string_view text) override;

 private:
  ReadoutLabel* label_;
};

// Frame1: the border around the labels. It has no handler, so a press on its own surface ends here.
class FrameWidget : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// A readout label. It is opaque, so the repaint of a changed text stops at the label, and it lays
// out each text it shows once, so a paint only draws the glyphs: the same pixels as a plain
// QLabel on the window's background.
class ReadoutLabel : public QLabel {
 public:
  ReadoutLabel(const LabelSpec& spec, const Twips& twips, QWidget* parent);
  void Bind(FrmQuorvel* form) { form_ = form; }
  LabelId id() const { return id_; }
  // Shows `text` from the next repaint on.
  void ShowText(const QString& text);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Laid {
    QList<QGlyphRun> runs;  // the glyphs and their places
    QPointF origin;         // where the line is drawn, from the label's alignment
  };
  const Laid* LayOut(const QString& text);

  LabelId id_;
  Twips twips_;
  FrmQuorvel* form_ = nullptr;
  // A label cycles through a few dozen texts (the seconds through 60); each is laid out once.
  std::unordered_map<QString, std::unique_ptr<Laid>> laid_;
  const Laid* shown_ = nullptr;  // null for an empty text
};

// frmQuorvel's surface: the client area, Frame1 and the labels.
class QuorvelWidget : public QWidget {
 public:
  explicit QuorvelWidget(Twips twips);
  void Bind(FrmQuorvel* form);
  // Sizes the client area, Frame1 and the labels; where the window stands is QtWindow's.
  void ApplyGeometry(const ReadoutGeometry& layout);

  FrameWidget* frame() const { return frame_; }
  ReadoutLabel* label(LabelId id) const { return labels_[static_cast<std::size_t>(id)]; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FollowTheme();

  Twips twips_;
  FrameWidget* frame_;
  std::array<ReadoutLabel*, kLabelCount> labels_{};
  FrmQuorvel* form_ = nullptr;
};

// The title-bar buttons and system menu that a layout table's window asks for.
Qt::WindowFlags WindowFlagsFor(const WindowSpec& spec);

// A layout table's text alignment, at the top of the control.
Qt::Alignment AlignmentFor(Align align);

// Applies a layout table's font to a widget.
void ApplyFont(QWidget* widget, const Font& font);

}  // namespace quorvel::qt
