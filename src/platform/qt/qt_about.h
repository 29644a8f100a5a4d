// frmAbout on a plain QWidget built from its layout table (not a QDialog, which would close on
// Esc); clicks on its surface, its labels and OK forwarded to the box's handlers.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "about/frm_about.h"
#include "platform/platform.h"
#include "platform/qt/qt_twips.h"

namespace quorvel::qt {

class AboutLabel : public QLabel {
 public:
  AboutLabel(const AboutControlSpec& spec, const Twips& twips, FrmAbout& events, QWidget* parent);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  AboutControlId id_;
  FrmAbout& events_;
};

class AboutWidget : public QWidget {
 public:
  AboutWidget(FrmAbout& events, const Twips& twips);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  FrmAbout& events_;
  QPushButton* ok_ = nullptr;
};

class QtWindowFactory : public WindowFactory {
 public:
  explicit QtWindowFactory(Twips twips) : twips_(twips) {}
  std::unique_ptr<Window> CreateAboutWindow(FrmAbout& events) override;

 private:
  Twips twips_;
};

// True for a left-button release that ends inside `widget`: a click on it.
bool IsClick(const QWidget& widget, const QMouseEvent& event);

}  // namespace quorvel::qt
