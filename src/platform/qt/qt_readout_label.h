// frmQuorvel's readout labels and Frame1 on Qt Widgets, and the Label operation on them.
#pragma once

#include <QFrame>
#include <QGlyphRun>
#include <QLabel>
#include <QList>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "mainwindow/frm_quorvel.h"
#include "platform/platform.h"
#include "platform/qt/qt_twips.h"

namespace quorvel::qt {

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

}  // namespace quorvel::qt
