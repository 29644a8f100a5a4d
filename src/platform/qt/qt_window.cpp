// frmQuorvel's widgets and the Window operations on Qt top-level widgets.
#include "platform/qt/qt_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <cmath>

#include "platform/qt/x11_state.h"

namespace quorvel::qt {
namespace {

// The frame a window manager puts around our windows, learnt from the last window it framed.
x11::FrameExtents known_extents;
bool extents_known = false;

// NOTE: Qt's frameGeometry() on X11 measures the window manager's innermost parent window, not
// the whole frame (icewm: 5 pixels instead of a 24-pixel title bar), and a position set before
// the first map is taken as the client's; so the outer edges come from _NET_FRAME_EXTENTS here.
x11::FrameExtents Extents(const QWidget& widget) {
  x11::FrameExtents extents;
  if (x11::ReadFrameExtents(static_cast<std::uintptr_t>(widget.winId()), extents)) {
    known_extents = extents;
    extents_known = true;
    return extents;
  }
  return extents_known ? known_extents : extents;
}

Qt::Alignment ToQt(Align align) {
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

QRect ToPixels(const Rect& r, const Twips& twips) {
  return {twips.ToPixels(r.left), twips.ToPixels(r.top), twips.ToPixels(r.width),
          twips.ToPixels(r.height)};
}

}  // namespace

Twips Twips::OfPrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  return Twips{dpi >= 1.0 ? static_cast<int>(std::lround(dpi)) : 96};
}

std::int16_t ButtonValue(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 1;
    case Qt::RightButton:
      return 2;
    case Qt::MiddleButton:
      return 4;
    default:
      return 0;
  }
}

std::int16_t ShiftValue(Qt::KeyboardModifiers modifiers) {
  std::int16_t value = 0;
  if (modifiers & Qt::ShiftModifier) value |= 1;
  if (modifiers & Qt::ControlModifier) value |= 2;
  if (modifiers & Qt::AltModifier) value |= 4;
  return value;
}

void ApplyFont(QWidget* widget, const Font& spec) {
  QFont font(QString::fromUtf8(spec.face.data(), static_cast<qsizetype>(spec.face.size())));
  font.setPointSizeF(spec.points);
  font.setWeight(static_cast<QFont::Weight>(spec.weight));
  font.setItalic(spec.italic);
  font.setUnderline(spec.underline);
  font.setStrikeOut(spec.strikeout);
  widget->setFont(font);
}

// --- QtWindow ---

QtWindow::QtWindow(QWidget* widget, Twips twips, bool skip_taskbar, bool owns_widget)
    : widget_(widget), twips_(twips), skip_taskbar_(skip_taskbar), owns_widget_(owns_widget) {
  // The native window exists from here on, so its states can be set before it is first mapped.
  widget_->winId();
}

QtWindow::~QtWindow() {
  // Never reached from inside the widget's own handlers, so the widget can go at once; its
  // events must not reach handlers that are gone.
  if (owns_widget_) delete widget_.data();
}

WindowState QtWindow::State() const {
  if (!widget_) return WindowState::kNormal;
  if (!widget_->isVisible()) return hidden_state_;
  return widget_->isMinimized() ? WindowState::kMinimised : WindowState::kNormal;
}

void QtWindow::SetState(WindowState state) {
  if (!widget_) return;
  if (!widget_->isVisible()) {
    // NOTE: Qt's xcb window maps itself when a minimised state is cleared or when it is moved, even
    // while hidden; so a hidden window's state is only recorded, and applied when it is shown.
    hidden_state_ = state;
    return;
  }
  const Qt::WindowStates states = widget_->windowState();
  widget_->setWindowState(state == WindowState::kMinimised ? states | Qt::WindowMinimized
                                                           : states & ~Qt::WindowMinimized);
}

bool QtWindow::Visible() const {
  return widget_ && widget_->isVisible();
}

void QtWindow::SetVisible(bool visible) {
  if (!widget_ || closed_ || visible == widget_->isVisible()) return;
  if (!visible) {
    hidden_state_ = State();
    widget_->hide();
    return;
  }
  WriteStatesBeforeMap();
  const Qt::WindowStates states = widget_->windowState();
  const bool minimised = hidden_state_ == WindowState::kMinimised;
  if (minimised != states.testFlag(Qt::WindowMinimized)) {
    widget_->setWindowState(minimised ? states | Qt::WindowMinimized
                                      : states & ~Qt::WindowMinimized);
  }
  widget_->show();
  if (topmost_)
    x11::SetState(static_cast<std::uintptr_t>(widget_->winId()), x11::kAbove, true, true);
}

void QtWindow::WriteStatesBeforeMap() {
  const auto id = static_cast<std::uintptr_t>(widget_->winId());
  // NOTE: the window manager drops _NET_WM_STATE when a window is withdrawn, so the states are
  // written again before every map; Qt merges its own into what it finds there.
  x11::SetState(id, x11::kSkipTaskbar, skip_taskbar_, false);
  // NOTE: icewm never lets go of an above state that a window brought with it when mapped, so that
  // state is asked for once the window is mapped, as a change the window manager can undo.
  x11::SetState(id, x11::kAbove, false, false);
  x11::SetState(id, x11::kHidden, hidden_state_ == WindowState::kMinimised, false);
}

// NOTE: under icewm Qt's idea of a framed window's position can be off by the title bar's height,
// so a shown window's place is asked of the X server.
QPoint QtWindow::ClientOrigin() const {
  QPoint origin = widget_->geometry().topLeft();
  int x = 0;
  int y = 0;
  if (widget_->isVisible() && x11::ReadClientOrigin(widget_->winId(), x, y)) origin = {x, y};
  return origin;
}

float QtWindow::Top() const {
  return widget_ ? twips_.FromPixels(ClientOrigin().y() - Extents(*widget_).top) : 0;
}

float QtWindow::Left() const {
  return widget_ ? twips_.FromPixels(ClientOrigin().x() - Extents(*widget_).left) : 0;
}

void QtWindow::PlaceClient(QPoint client) {
  // The client's own place, so the window manager puts it exactly there.
  widget_->setGeometry(QRect(client, widget_->size()));
}

void QtWindow::SetTop(float twips) {
  if (!widget_) return;
  PlaceClient({widget_->geometry().x(), twips_.ToPixels(twips) + Extents(*widget_).top});
}

void QtWindow::SetLeft(float twips) {
  if (!widget_) return;
  PlaceClient({twips_.ToPixels(twips) + Extents(*widget_).left, widget_->geometry().y()});
}

bool QtWindow::PositionKnown() const {
  // A native Wayland session neither tells a client where its window stands nor lets it choose.
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

float QtWindow::OuterWidth() const {
  if (!widget_) return 0;
  const x11::FrameExtents m = Extents(*widget_);
  return twips_.FromPixels(widget_->width() + m.left + m.right);
}

float QtWindow::OuterHeight() const {
  if (!widget_) return 0;
  const x11::FrameExtents m = Extents(*widget_);
  return twips_.FromPixels(widget_->height() + m.top + m.bottom);
}

void QtWindow::Move(float left, float top) {
  if (!widget_) return;
  const x11::FrameExtents m = Extents(*widget_);
  PlaceClient({twips_.ToPixels(left) + m.left, twips_.ToPixels(top) + m.top});
}

void QtWindow::SetTopmost(bool topmost) {
  topmost_ = topmost;
  if (!widget_) return;
  // NOTE: not Qt::WindowStaysOnTopHint: changing window flags re-creates the native window and
  // shows a hidden one again.
  x11::SetState(static_cast<std::uintptr_t>(widget_->winId()), x11::kAbove, topmost,
                widget_->isVisible());
}

void QtWindow::SetTaskbarButton(bool shown) {
  skip_taskbar_ = !shown;
  if (!widget_) return;
  x11::SetState(static_cast<std::uintptr_t>(widget_->winId()), x11::kSkipTaskbar, skip_taskbar_,
                widget_->isVisible());
}

void QtWindow::Show() {
  SetVisible(true);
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
  label_->ShowText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void FrameWidget::mousePressEvent(QMouseEvent* event) {
  // NOTE: Qt hands a press that a widget ignores on to its parent, which would make a press on
  // Frame1's own surface reach Form_MouseDown; Frame1 has no handler, so it keeps the press.
  event->accept();
}

ReadoutLabel::ReadoutLabel(const LabelSpec& spec, const Twips& twips, QWidget* parent)
    : QLabel(parent), id_(spec.id), twips_(twips) {
  setObjectName(QString::fromUtf8(spec.name.data(), static_cast<qsizetype>(spec.name.size())));
  const QRect place = ToPixels(spec.place, twips);
  setGeometry(place);
  // A fixed size also spares each new text a layout request to Frame1.
  setFixedSize(place.size());
  // Each tick changes one label's text; an opaque label repaints alone, without Frame1 and the
  // window beneath it. The label fills itself with the window's background from the inherited
  // palette, so the window looks the same as with see-through labels; filling in paintEvent
  // rather than through autoFillBackground spares Qt a second painter at each repaint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setTextFormat(Qt::PlainText);
  setAlignment(ToQt(spec.align));
  setMargin(0);
  setIndent(0);
  ApplyFont(this, kReadoutFont);
  if (spec.kind == LabelKind::kNumber) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText,
                     QColor(Red(kNumberColour), Green(kNumberColour), Blue(kNumberColour)));
    setPalette(palette);
  }
  ShowText(
      QString::fromUtf8(spec.design_text.data(), static_cast<qsizetype>(spec.design_text.size())));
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
  setWindowTitle(
      QString::fromUtf8(spec.caption.data(), static_cast<qsizetype>(spec.caption.size())));
  const QSize client(twips.ToPixels(spec.client_width), twips.ToPixels(spec.client_height));
  // A fixed size gives the window manager equal minimum and maximum sizes: no resizing, no
  // maximise.
  setFixedSize(client);
  setGeometry(
      QRect(QPoint(twips.ToPixels(spec.client_left), twips.ToPixels(spec.client_top)), client));

  frame_->setObjectName(QStringLiteral("Frame1"));
  frame_->setFrameStyle(QFrame::Box | QFrame::Sunken);
  frame_->setGeometry(ToPixels(kFrame1, twips));
  for (const LabelSpec& label : kReadoutLabels) {
    labels_[static_cast<std::size_t>(label.id)] = new ReadoutLabel(label, twips, frame_);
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
