// frmQuorvel's surface on Qt Widgets: the client area with Frame1 and the readout labels.
#pragma once

#include <QWidget>
#include <array>

#include "mainwindow/frm_quorvel.h"
#include "platform/qt/qt_readout_label.h"
#include "platform/qt/qt_twips.h"

namespace quorvel::qt {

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

}  // namespace quorvel::qt
