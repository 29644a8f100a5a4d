// The popup menu and its items.
#include "platform/qt/qt_menu.h"
#include "platform/qt/qt_text.h"

#include <QCursor>
#include <QMouseEvent>

namespace quorvel::qt {
namespace {

QAction* MakeAction(QMenu& menu, const MenuItemSpec& spec) {
  if (spec.kind == MenuKind::kSeparator) return menu.addSeparator();
  QAction* action = menu.addAction(ToQString(spec.caption));
  action->setObjectName(ToQString(spec.name));
  action->setCheckable(spec.kind == MenuKind::kCheckable);
  action->setChecked(spec.checked_at_creation);
  return action;
}

std::array<QAction*, kPopUpItems.size()> MakeActions(QMenu& menu) {
  std::array<QAction*, kPopUpItems.size()> actions{};
  for (const MenuItemSpec& spec : kPopUpItems) {
    actions[static_cast<std::size_t>(spec.id)] = MakeAction(menu, spec);
  }
  return actions;
}

template <std::size_t... I>
std::array<QtMenuItem, sizeof...(I)> MakeItems(const std::array<QAction*, sizeof...(I)>& actions,
                                               std::index_sequence<I...>) {
  return {QtMenuItem(actions[I])...};
}

}  // namespace

void LeftButtonMenu::mousePressEvent(QMouseEvent* event) {
  // Another button over the menu neither chooses nor closes; outside it, it closes as usual.
  if (event->button() != Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    return;
  }
  QMenu::mousePressEvent(event);
}

void LeftButtonMenu::mouseReleaseEvent(QMouseEvent* event) {
  // NOTE: QMenu chooses an item on the release of any button; the release of the right button
  // that opened this menu must not choose the item that happens to lie under the pointer.
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  QMenu::mouseReleaseEvent(event);
}

QtPopupMenu::QtPopupMenu()
    : menu_(),
      actions_(MakeActions(menu_)),
      items_(MakeItems(actions_, std::make_index_sequence<kPopUpItems.size()>{})) {
  menu_.setObjectName(ToQString(kPopUpCaption));
  menu_.setTitle(menu_.objectName());
}

void QtMenuItem::SetChecked(bool checked) {
  action_->setChecked(checked);
  if (changed_) changed_(checked);
}

void QtPopupMenu::Bind(FrmQuorvel* form) {
  for (const MenuItemSpec& spec : kPopUpItems) {
    const ClickHandler handler = MenuClickHandler(spec.id);
    if (!handler) continue;
    if (spec.kind == MenuKind::kCheckable) {
      // NOTE: QAction flips a checkable action's mark itself before it reports the choice;
      // Always On Top's handler sets the mark from the state it keeps, so Qt's flip is taken back
      // first.
      QtMenuItem* item = &this->item(spec.id);
      QObject::connect(action(spec.id), &QAction::triggered, &menu_,
                       [item] { item->TakeBackQtFlip(); });
    }
    // Queued, so the handler runs from the event loop after the menu has closed, by itself.
    QObject::connect(
        action(spec.id), &QAction::triggered, &menu_, [form, handler] { (form->*handler)(); },
        Qt::QueuedConnection);
  }
}

void QtPopupMenu::Open() {
  OpenWithDefault(nullptr);
}

void QtPopupMenu::Open(MenuId default_item) {
  OpenWithDefault(action(default_item));
}

void QtPopupMenu::OpenWithDefault(QAction* default_action) {
  menu_.setDefaultAction(default_action);
  menu_.popup(next_at_.value_or(QCursor::pos()));
  next_at_.reset();
}

}  // namespace quorvel::qt
