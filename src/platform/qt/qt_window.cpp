// frmQuorvel's widgets and the Window operations on Qt top-level widgets.
#include "platform/qt/qt_window.h"
#include "platform/qt/qt_text.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QWindow>
#include <cmath>

#include "mainwindow/contrast.h"
#include "platform/qt/wayland_threads.h"
#include "platform/qt/x11_state.h"

namespace quorvel::qt {
namespace {

// The frame a window manager puts around our windows, learnt from the last window it framed.
x11::FrameExtents known_extents;
bool extents_known = false;

// NOTE: Qt's frameGeometry() on X11 measures the window manager's innermost parent window, not
// the whole frame (icewm: 5 pixels instead of a 24-pixel title bar), so the outer edges come from
// _NET_FRAME_EXTENTS here. A window not yet mapped may have none (KWin writes them only when it
// frames the window); the last frame seen stands in for it.
x11::FrameExtents Extents(const QWidget& widget) {
  x11::FrameExtents extents;
  if (x11::ReadFrameExtents(static_cast<std::uintptr_t>(widget.winId()), extents)) {
    known_extents = extents;
    extents_known = true;
    return extents;
  }
  return extents_known ? known_extents : extents;
}

}  // namespace

Qt::Alignment AlignmentFor(Align align) {
  switch (align) {
    case Align::kLeft:
      return Qt::AlignLeft | Qt::AlignTop;
    case Align::kCentre:
      return Qt::AlignHCenter | Qt::AlignTop;
    case Align::kRight:
      break;
  }
  return Qt::AlignRight | Qt::AlignTop;
}

QRect Twips::ToPixels(const Rect& r) const {
  const PixelRect place = RectToPixels(r, dpi);
  return {place.left, place.top, place.width, place.height};
}

int Twips::LogicalToDevice(int pixels) const {
  return static_cast<int>(std::lround(pixels * device_ratio));
}

// NOTE: Qt 6 on X11 turns Xft.dpi into a device-pixel ratio (Xft.dpi / 96, times QT_SCALE_FACTOR)
// and then reports a logical dpi of 96, or less where it rounds the ratio up; so the device
// pixels of an inch are the logical dpi times the ratio, never the logical dpi alone.
Twips Twips::OfPrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  const double ratio = screen ? screen->devicePixelRatio() : 1.0;
  return Twips{dpi >= 1.0 ? static_cast<int>(std::lround(dpi)) : 96, ratio > 0.0 ? ratio : 1.0};
}

std::int16_t ButtonValue(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return kLeftButton;
    case Qt::RightButton:
      return kRightButton;
    case Qt::MiddleButton:
      return kMiddleButton;
    default:
      return 0;
  }
}

std::int16_t ShiftValue(Qt::KeyboardModifiers modifiers) {
  return MakeShift(modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier,
                   modifiers & Qt::AltModifier);
}

void ApplyFont(QWidget* widget, const Font& spec) {
  QFont font;
  // NOTE: a system without Arial draws "Arial" in whatever its fontconfig falls back to (DejaVu
  // Sans on a minimal Debian), which is wider and cuts the labels; the fonts made to Arial's
  // metrics follow it in the list, so the labels keep their designed fit without an alias.
  if (spec.face == "Arial") {
    font.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
  } else {
    font.setFamily(ToQString(spec.face));
  }
  font.setPointSizeF(spec.points);
  font.setWeight(static_cast<QFont::Weight>(spec.weight));
  font.setItalic(spec.italic);
  font.setUnderline(spec.underline);
  font.setStrikeOut(spec.strikeout);
  widget->setFont(font);
}

namespace {

bool OnWayland() {
  return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// NOTE: Qt's Wayland plugin looks for a signal of the platform's native interface that only its X11
// plugin has, and says so at every start ("QObject::connect: No such signal
// QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)"); that one message is dropped and
// every other goes where it went.
QtMessageHandler earlier_handler = nullptr;

void DropWaylandTrayNotice(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtWarningMsg &&
      message.contains(QLatin1String(
          "No such signal QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)")))
    return;
  if (earlier_handler) earlier_handler(type, context, message);
}

// Once for the program, before its first window on Wayland.
void PrepareWayland() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  earlier_handler = qInstallMessageHandler(DropWaylandTrayNotice);
  // NOTE: Qt's Wayland plugin wakes the program 100 ms after each frame it draws to see whether the
  // compositor has answered it, that is one wake-up a tick more for nothing: the readout draws
  // once a second. With the check off, a frame the compositor never answers only delays the next.
  if (!qEnvironmentVariableIsSet("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT"))
    qputenv("QT_WAYLAND_FRAME_CALLBACK_TIMEOUT", "0");
  KeepThreadsOnOneProcessor();
}

}  // namespace

// --- QtWindow ---

bool ExposeWatch::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::Expose) exposed_();
  return false;
}

QtWindow::QtWindow(std::unique_ptr<QWidget> widget, Twips twips, bool skip_taskbar)
    : widget_(widget.release()), twips_(twips), skip_taskbar_(skip_taskbar) {
  if (OnWayland()) PrepareWayland();
  // The native window exists from here on, so its states can be set before it is first mapped.
  widget_->winId();
  if (skip_taskbar_ && x11::Available()) {
    allowed_actions_ = std::make_unique<x11::AllowedActionsWatch>(
        static_cast<std::uintptr_t>(widget_->winId()), [this] { AllowedActionsChanged(); });
  }
  // Asked of the X server a moment after the window is shown or moved, so a drag costs one look,
  // not one for every step. Elsewhere there is no server to ask and the timer never runs: a
  // started QTimer without an interval would wake the event loop at every turn.
  remember_place_.setSingleShot(true);
  remember_place_.setInterval(300);
  if (x11::Available()) {
    QObject::connect(&remember_place_, &QTimer::timeout, [this] { RememberPlace(); });
    first_expose_ = std::make_unique<ExposeWatch>([this] { KeepAskedPlace(); });
    widget_->windowHandle()->installEventFilter(first_expose_.get());
    const auto start = qOverload<>(&QTimer::start);
    QObject::connect(widget_->windowHandle(), &QWindow::xChanged, &remember_place_, start);
    QObject::connect(widget_->windowHandle(), &QWindow::yChanged, &remember_place_, start);
  }
  if (OnWayland()) {
    title_bar_states_ =
        QObject::connect(widget_->windowHandle(), &QWindow::windowStateChanged, widget_,
                         [this](Qt::WindowState s) { AnswerTitleBarState(s); });
  }
}

// NOTE: xfwm4 gives a window without a taskbar button no minimise button, menu entry or key,
// and says so by leaving _NET_WM_ACTION_MINIMIZE out of its allowed actions; there the window
// asks for no skip-taskbar state, so the user can still hide it in the tray by minimising.
void QtWindow::AllowedActionsChanged() {
  if (!widget_ || wm_refuses_minimise_ || !skip_taskbar_) return;
  const auto id = static_cast<std::uintptr_t>(widget_->winId());
  if (x11::MinimiseAllowed(id) != x11::Allowed::kNo) return;
  wm_refuses_minimise_ = true;
  x11::SetState(id, x11::kSkipTaskbar, false, widget_->isVisible());
}

QtWindow::~QtWindow() {
  QObject::disconnect(title_bar_states_);
  // Never reached from inside the widget's own handlers, so the widget can go at once (a closed
  // one still waiting for its deferred delete too); its events must not reach handlers that are
  // gone.
  delete widget_.data();
}

WindowState QtWindow::State() const {
  return widget_ && widget_->isMinimized() ? WindowState::kMinimised : WindowState::kNormal;
}

void QtWindow::SetState(WindowState state) {
  // NOTE: Qt's xcb window maps itself when a minimised state is cleared or when it is moved, even
  // while hidden; the handlers change the state of a shown window only.
  if (!widget_ || !widget_->isVisible()) return;
  // NOTE: a Wayland compositor minimises a window (KWin's task bar, its title bar) without telling
  // the program, which still counts it as shown and normal; the one way to bring it back that
  // every compositor honours is a new map of the window.
  if (OnWayland() && state == WindowState::kNormal && !closed_) {
    widget_->hide();
    widget_->show();
    return;
  }
  const Qt::WindowStates states = widget_->windowState();
  widget_->setWindowState(state == WindowState::kMinimised ? states | Qt::WindowMinimized
                                                           : states & ~Qt::WindowMinimized);
}

// NOTE: on Wayland Qt draws the title bar itself, with maximise and minimise buttons whatever the
// window's flags say, and they ask the compositor directly. A maximised window must take the size
// the compositor gives, which a fixed-size window cannot (the compositor then ends the connection,
// and with it the program), and a minimised one is never handed back to the program. So a state
// the window does not offer is taken back, and a minimise is put to the program's own rule (hide
// to the tray); a window that rule keeps shown is mapped anew, the one way Wayland gives to bring
// it back. Taking a state back from a mapped window sends the compositor nothing, so the window is
// mapped anew for a maximise too, before the compositor answers: the new surface was never
// maximised. The compositor chooses where a new surface goes, so the window may move.
void QtWindow::AnswerTitleBarState(Qt::WindowState state) {
  if (answering_ || closed_ || !widget_) return;
  if (state != Qt::WindowMaximized && state != Qt::WindowMinimized) return;
  answering_ = true;
  if (state == Qt::WindowMinimized && widget_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint))
    widget_->setWindowState(widget_->windowState() | Qt::WindowMinimized);
  if (widget_->isVisible()) {
    constexpr Qt::WindowStates kTakenBack = Qt::WindowMinimized | Qt::WindowMaximized;
    widget_->setWindowState(widget_->windowState() & ~kTakenBack);
    QWindow* window = widget_->windowHandle();
    window->setWindowStates(window->windowStates() & ~kTakenBack);
    widget_->hide();
    widget_->show();
  }
  answering_ = false;
}

void QtWindow::SetVisible(bool visible) {
  if (!widget_ || closed_ || visible == widget_->isVisible()) return;
  if (!visible) {
    offscreen_outer_ = OuterOrigin();
    widget_->hide();
    return;
  }
  WriteStatesBeforeMap();
  // A window hidden as minimised keeps Qt's minimised state, which would map it iconified.
  const Qt::WindowStates states = widget_->windowState();
  if (states.testFlag(Qt::WindowMinimized)) widget_->setWindowState(states & ~Qt::WindowMinimized);
  const std::optional<QPoint> outer = offscreen_outer_;
  offscreen_outer_.reset();
  if (outer && x11::Available()) PlaceBeforeMap(*outer);
  widget_->show();
  if (x11::Available()) {
    framed_before_ = true;
    asked_outer_ = outer;
    remember_place_.start();
  }
}

void QtWindow::WriteStatesBeforeMap() {
  const auto id = static_cast<std::uintptr_t>(widget_->winId());
  // NOTE: the window manager drops _NET_WM_STATE when a window is withdrawn, so the states are
  // written again before every map; Qt merges its own into what it finds there.
  x11::SetState(id, x11::kSkipTaskbar, skip_taskbar_ && !wm_refuses_minimise_, false);
  // NOTE: icewm never lets go of an above state that a window brought with it when mapped, so that
  // state is asked for once the window is mapped, as a change the window manager can undo.
  x11::SetState(id, x11::kAbove, false, false);
  x11::SetState(id, x11::kHidden, false, false);
}

// NOTE: under icewm Qt's idea of a framed window's position can be off by the title bar's height,
// so a shown window's place is asked of the X server.
QPoint QtWindow::ClientOrigin() const {
  int x = 0;
  int y = 0;
  if (widget_->isVisible() && x11::ReadClientOrigin(widget_->winId(), x, y)) return {x, y};
  const x11::FrameExtents m = Extents(*widget_);
  if (offscreen_outer_) return *offscreen_outer_ + QPoint(m.left, m.top);
  const QPoint logical = widget_->geometry().topLeft();
  return {twips_.LogicalToDevice(logical.x()), twips_.LogicalToDevice(logical.y())};
}

QPoint QtWindow::OuterOrigin() const {
  if (!widget_->isVisible() && offscreen_outer_) return *offscreen_outer_;
  const x11::FrameExtents m = Extents(*widget_);
  return ClientOrigin() - QPoint(m.left, m.top);
}

// NOTE: the frame a window manager will put around a window is not known before it first frames
// it, and KWin never tells it for a window not yet mapped. So a window never framed asks for its
// frame's outer corner (ICCCM's north-west window gravity, which Qt writes into the size hints for
// a frame position), and the window manager puts the frame there, whatever its size. A window
// framed before knows its frame, and Qt, which then knows it too, places its client area.
void QtWindow::PlaceBeforeMap(QPoint outer) {
  const auto logical = [this](QPoint device) {
    return QPoint(static_cast<int>(std::lround(device.x() / twips_.device_ratio)),
                  static_cast<int>(std::lround(device.y() / twips_.device_ratio)));
  };
  if (framed_before_) {
    const x11::FrameExtents m = Extents(*widget_);
    widget_->setGeometry(QRect(logical(outer + QPoint(m.left, m.top)), widget_->size()));
    return;
  }
  // Qt's own record first, so that showing the widget sends no other place.
  widget_->setGeometry(QRect(logical(outer), widget_->size()));
  widget_->windowHandle()->setFramePosition(logical(outer));
}

// NOTE: a window manager may put a new window elsewhere than it was asked: Qt's grid of logical
// pixels at a device-pixel ratio above 1 passes over most device pixels, and xfwm4, KWin and
// marco pull a window that would stand partly off the screen onto it. xfwm4 then still lets the
// program move it there, while icewm, which keeps a new window where it asks, pulls a window
// moved after its map onto the screen. So the window is moved once it is mapped only where it
// does not stand where it was asked to.
void QtWindow::KeepAskedPlace() {
  // Looked at when the mapped window is first drawn: the window manager has framed and placed it
  // by then, and nobody has moved it yet.
  const std::optional<QPoint> asked = asked_outer_;
  asked_outer_.reset();
  if (!asked || !widget_ || !widget_->isVisible() || x11::ConnectionLost()) return;
  if (OuterOrigin() == *asked) return;
  x11::MoveWindow(static_cast<std::uintptr_t>(widget_->winId()), asked->x(), asked->y(),
                  Extents(*widget_));
}

void QtWindow::RememberPlace() {
  if (!widget_ || !widget_->isVisible() || x11::ConnectionLost()) return;
  remembered_top_ = Top();
  remembered_left_ = Left();
  place_remembered_ = true;
}

float QtWindow::Top() const {
  if (place_remembered_ && x11::ConnectionLost()) return remembered_top_;
  return widget_ ? twips_.FromDevicePixels(OuterOrigin().y()) : 0;
}

float QtWindow::Left() const {
  if (place_remembered_ && x11::ConnectionLost()) return remembered_left_;
  return widget_ ? twips_.FromDevicePixels(OuterOrigin().x()) : 0;
}

void QtWindow::PlaceClient(QPoint client) {
  // The client's own place, so the window manager puts it exactly there.
  const QPoint logical(static_cast<int>(std::lround(client.x() / twips_.device_ratio)),
                       static_cast<int>(std::lround(client.y() / twips_.device_ratio)));
  widget_->setGeometry(QRect(logical, widget_->size()));
  // NOTE: Qt places a window only on its grid of logical pixels, which at a device-pixel ratio
  // above 1 passes over most device pixels, so the exact place is asked of the X server as well.
  const x11::FrameExtents m = Extents(*widget_);
  x11::MoveWindow(static_cast<std::uintptr_t>(widget_->winId()), client.x() - m.left,
                  client.y() - m.top, m);
}

void QtWindow::KeepingCorner(const std::function<void()>& resize) {
  if (!widget_ || !widget_->isVisible()) return resize();
  const QPoint origin = ClientOrigin();
  resize();
  // NOTE: under icewm Qt's idea of a framed window's place can be a title bar off, and a resize
  // sends that place along; a shown window is put back where the X server said it stood. A window
  // not on screen keeps the corner it is to be shown at.
  PlaceClient(origin);
}

bool QtWindow::PositionKnown() const {
  // A native Wayland session neither tells a client where its window stands nor lets it choose.
  return !OnWayland();
}

// NOTE: the X protocol carries a window's place in 16 bits; MoveWindow holds a farther one at the
// end, so a stored edge beyond it would only put the window somewhere else.
float QtWindow::MaxEdgeTwips() const {
  return twips_.FromDevicePixels(kMaxEdgePixels);
}

float QtWindow::OuterWidth() const {
  if (!widget_) return 0;
  const x11::FrameExtents m = Extents(*widget_);
  return twips_.FromDevicePixels(twips_.LogicalToDevice(widget_->width()) + m.left + m.right);
}

float QtWindow::OuterHeight() const {
  if (!widget_) return 0;
  const x11::FrameExtents m = Extents(*widget_);
  return twips_.FromDevicePixels(twips_.LogicalToDevice(widget_->height()) + m.top + m.bottom);
}

void QtWindow::Move(float left, float top) {
  if (!widget_) return;
  const QPoint outer(twips_.ToDevicePixels(left), twips_.ToDevicePixels(top));
  if (!widget_->isVisible()) {
    // Placed when it is shown, by its frame's corner.
    offscreen_outer_ = outer;
    return;
  }
  const x11::FrameExtents m = Extents(*widget_);
  PlaceClient(outer + QPoint(m.left, m.top));
}

void QtWindow::SetTopmost(bool topmost) {
  if (!widget_) return;
  // NOTE: not Qt::WindowStaysOnTopHint: changing window flags re-creates the native window and
  // shows a hidden one again.
  x11::SetState(static_cast<std::uintptr_t>(widget_->winId()), x11::kAbove, topmost,
                widget_->isVisible());
}

void QtWindow::SetTaskbarButton(bool shown) {
  skip_taskbar_ = !shown;
  if (!widget_) return;
  x11::SetState(static_cast<std::uintptr_t>(widget_->winId()), x11::kSkipTaskbar,
                skip_taskbar_ && !wm_refuses_minimise_, widget_->isVisible());
}

void QtWindow::Activate() {
  if (!widget_ || closed_) return;
  widget_->raise();
  widget_->activateWindow();
}

void QtWindow::Close() {
  if (!widget_ || closed_) return;
  closed_ = true;
  widget_->hide();
  // The close usually comes from inside one of the widget's own event handlers.
  widget_->deleteLater();
}

// --- labels and frmQuorvel's surface ---

QtLabel::QtLabel(ReadoutLabel* label) : label_(label), shown_(label->text().toStdString()) {}

void QtLabel::SetCaption(std::string_view text) {
  // Most ticks change one label of the eight; the others keep their text and need no new QString.
  if (text == shown_) return;
  shown_.assign(text);
  label_->ShowText(ToQString(text));
}

void FrameWidget::mousePressEvent(QMouseEvent* event) {
  // NOTE: Qt hands a press that a widget ignores on to its parent, which would make a press on
  // Frame1's own surface reach Form_MouseDown; Frame1 has no handler, so it keeps the press.
  event->accept();
}

ReadoutLabel::ReadoutLabel(const LabelSpec& spec, const Twips& twips, QWidget* parent)
    : QLabel(parent), id_(spec.id), twips_(twips) {
  setObjectName(ToQString(spec.name));
  // Each tick changes one label's text; an opaque label repaints alone, without Frame1 and the
  // window beneath it. The label fills itself with the window's background from the inherited
  // palette, so the window looks the same as with see-through labels; filling in paintEvent
  // rather than through autoFillBackground spares Qt a second painter at each repaint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setTextFormat(Qt::PlainText);
  setAlignment(AlignmentFor(spec.align));
  setMargin(0);
  setIndent(0);
  ApplyFont(this, kReadoutFont);
  if (spec.kind == LabelKind::kNumber) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText,
                     QColor(Red(kNumberColour), Green(kNumberColour), Blue(kNumberColour)));
    setPalette(palette);
  }
  ShowText(ToQString(spec.design_text));
}

void ReadoutLabel::ShowText(const QString& text) {
  shown_ = LayOut(text);
  setText(text);
}

const ReadoutLabel::Laid* ReadoutLabel::LayOut(const QString& text) {
  if (text.isEmpty()) return nullptr;
  if (const auto found = laid_.find(text); found != laid_.end()) return found->second.get();
  // Days go on counting; the other labels never reach this bound.
  constexpr std::size_t kMostTexts = 64;
  if (laid_.size() >= kMostTexts) laid_.clear();
  // The single line a QLabel lays out for a plain text: left to right, unbounded, at the top of
  // the label, moved right by the free width when the label aligns right.
  QTextLayout layout(text, font(), this);
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(0x01000000);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  auto laid = std::make_unique<Laid>();
  laid->runs = line.glyphRuns();
  laid->origin = QPointF(alignment() & Qt::AlignRight ? width() - line.horizontalAdvance() : 0, 0);
  return laid_.emplace(text, std::move(laid)).first->second.get();
}

void ReadoutLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().brush(backgroundRole()));
  if (!shown_) return;
  painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
  for (const QGlyphRun& run : shown_->runs) painter.drawGlyphRun(shown_->origin, run);
}

void ReadoutLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Every text is laid out again in the new font.
    laid_.clear();
    shown_ = LayOut(text());
  }
}

void ReadoutLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  // A right-aligned text stands where the width puts it: the day number widens past 999 days.
  laid_.clear();
  shown_ = LayOut(text());
}

void ReadoutLabel::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (!form_) return;
  const QPointF at = event->position();
  (form_->*LabelMouseDownHandler(id_))(ButtonValue(event->button()), ShiftValue(event->modifiers()),
                                       twips_.FromPixels(static_cast<int>(at.x())),
                                       twips_.FromPixels(static_cast<int>(at.y())));
}

Qt::WindowFlags WindowFlagsFor(const WindowSpec& spec) {
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (spec.control_box) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (spec.min_button) flags |= Qt::WindowMinimizeButtonHint;
  if (spec.max_button) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

QuorvelWidget::QuorvelWidget(Twips twips)
    : QWidget(nullptr, WindowFlagsFor(kQuorvelWindow)),
      twips_(twips),
      frame_(new FrameWidget(this)) {
  const WindowSpec& spec = kQuorvelWindow;
  setObjectName(QStringLiteral("frmQuorvel"));
  setWindowTitle(ToQString(spec.caption));
  frame_->setObjectName(QStringLiteral("Frame1"));
  frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
  for (const LabelSpec& label : kReadoutLabels) {
    labels_[static_cast<std::size_t>(label.id)] = new ReadoutLabel(label, twips, frame_);
  }
  ApplyGeometry(ReadoutGeometryFor(kDesignedDayDigits));
  setGeometry(
      QRect(QPoint(twips.ToPixels(spec.client_left), twips.ToPixels(spec.client_top)), size()));
}

void QuorvelWidget::ApplyGeometry(const ReadoutGeometry& layout) {
  const QSize client(twips_.ToPixels(layout.client_width),
                     twips_.ToPixels(kQuorvelWindow.client_height));
  // A fixed size gives the window manager equal minimum and maximum sizes: no resizing, no
  // maximise.
  setFixedSize(client);
  frame_->setGeometry(twips_.ToPixels(layout.frame));
  for (std::size_t i = 0; i < kLabelCount; ++i) {
    const QRect place = twips_.ToPixels(layout.labels[i]);
    ReadoutLabel* label = labels_[static_cast<std::size_t>(kReadoutLabels[i].id)];
    label->move(place.topLeft());
    // A fixed size also spares each new text a layout request to Frame1.
    label->setFixedSize(place.size());
  }
  FollowTheme();
}

namespace {

// The light palette a dark theme's window gets: the colours the readout was designed on.
QPalette ReadoutPalette() {
  return QPalette(QColor(239, 239, 239));
}

}  // namespace

void QuorvelWidget::FollowTheme() {
  // The numbers keep their fixed colour, which a dark theme's window colour leaves unreadable;
  // the window then keeps a light palette of its own (its labels, opaque or not, take their
  // background from it), and otherwise follows the theme.
  const QColor theme = QGuiApplication::palette().color(QPalette::Window);
  const Colour background = MakeColour(theme.red(), theme.green(), theme.blue());
  if (ContrastRatio(kNumberColour, background) >= kReadableContrast) {
    setPalette(QPalette());
  } else {
    setPalette(ReadoutPalette());
  }
}

void QuorvelWidget::Bind(FrmQuorvel* form) {
  form_ = form;
  for (ReadoutLabel* label : labels_) label->Bind(form);
}

void QuorvelWidget::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (!form_) return;
  const QPointF at = event->position();
  form_->Form_MouseDown(ButtonValue(event->button()), ShiftValue(event->modifiers()),
                        twips_.FromPixels(static_cast<int>(at.x())),
                        twips_.FromPixels(static_cast<int>(at.y())));
}

bool QuorvelWidget::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // NOTE: a theme's new palette reaches a top-level widget as ApplicationPaletteChange, which
  // QWidget::event handles without passing it on to changeEvent.
  if (event->type() == QEvent::ApplicationPaletteChange) FollowTheme();
  return handled;
}

void QuorvelWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && form_) form_->Form_Resize();
}

void QuorvelWidget::closeEvent(QCloseEvent* event) {
  std::int16_t cancel = 0;
  if (form_) form_->Form_Unload(cancel);
  if (cancel != 0) {
    event->ignore();
  } else {
    event->accept();
  }
}

}  // namespace quorvel::qt
