// mnuPopUp on a QMenu built from the layout table: opened at the pointer without blocking, Exit
// in bold when asked for, each item's choice forwarded to its click handler.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <array>
#include <functional>
#include <optional>

#include "mainwindow/frm_quorvel.h"
#include "platform/platform.h"

namespace quorvel::qt {

// A menu whose items are chosen with the left button only.
class LeftButtonMenu : public QMenu {
 public:
  using QMenu::QMenu;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The check mark belongs to the handlers: Qt's own toggling of a checkable action is undone, and
// the action's mark is the one the handlers set last.
class QtMenuItem : public MenuItem {
 public:
  explicit QtMenuItem(QAction* action) : action_(action) {}
  void SetChecked(bool checked) override;
  // Takes back the flip QAction makes of a checkable action's mark before it reports the choice.
  void TakeBackQtFlip() { action_->setChecked(!action_->isChecked()); }
  // Calls `changed` with the new mark each time the handlers set it; null stops that.
  void OnSet(std::function<void(bool)> changed) { changed_ = std::move(changed); }

 private:
  QAction* action_;
  std::function<void(bool)> changed_;
};

class QtPopupMenu : public PopupMenu {
 public:
  QtPopupMenu();
  void Bind(FrmQuorvel* form);

  void Open() override;
  void Open(MenuId default_item) override;
  bool IsOpen() const override { return menu_.isVisible(); }
  // The next Open places the menu at `global` (a tray host's point) instead of at the pointer.
  void PlaceNextAt(QPoint global) { next_at_ = global; }

  LeftButtonMenu& menu() { return menu_; }
  QAction* action(MenuId id) const { return actions_[static_cast<std::size_t>(id)]; }
  QtMenuItem& item(MenuId id) { return items_[static_cast<std::size_t>(id)]; }

 private:
  void OpenWithDefault(QAction* default_action);

  LeftButtonMenu menu_;
  std::array<QAction*, kPopUpItems.size()> actions_{};
  std::array<QtMenuItem, kPopUpItems.size()> items_;
  std::optional<QPoint> next_at_;
};

}  // namespace quorvel::qt
