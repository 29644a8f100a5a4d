// mnuPopUp exported over com.canonical.dbusmenu, for a StatusNotifierItem host that draws the
// item's menu itself: the items of the layout table, their captions and access keys, Always On
// Top's check mark, and each choice run by its click handler.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <functional>
#include <string>

#include "mainwindow/frm_quorvel.h"
#include "platform/qt/qt_menu.h"

namespace quorvel::qt {

class DBusMenu {
 public:
  static constexpr const char* kPath = "/MenuBar";

  // What the menu tells its owner.
  struct Events {
    std::function<void()> open_changed;   // the host says it opened or closed the menu
    std::function<void()> about_to_show;  // the host is about to show it, and may say no more
    std::function<void()> sent;           // the menu sent a signal of its own accord
  };

  // Serves the menu at kPath on `bus`.
  DBusMenu(sd_bus* bus, QtPopupMenu& menu, Events events);
  ~DBusMenu();
  DBusMenu(const DBusMenu&) = delete;
  DBusMenu& operator=(const DBusMenu&) = delete;

  void Bind(FrmQuorvel* form) { form_ = form; }
  // Whether the host shows the menu now, as it last said.
  bool Open() const { return open_; }
  // The host's menu is gone with the host: nothing is held for it any longer.
  void HostGone() { open_ = tip_line_live_ = false; }
  // The bus is gone: the menu is served no longer.
  void Detach();
  // For a host that draws no tooltip: `tip` (kept by the caller) is shown as the menu's first
  // line, disabled, above a separator; null takes the line away.
  void ShowTipLine(const std::string* tip);
  // The tip changed: the line follows it while the host shows the menu, and only then.
  void TipChanged();

 private:
  static int GetLayout(sd_bus_message* m, void* self, sd_bus_error* error);
  static int GetGroupProperties(sd_bus_message* m, void* self, sd_bus_error* error);
  static int GetProperty(sd_bus_message* m, void* self, sd_bus_error* error);
  static int Event(sd_bus_message* m, void* self, sd_bus_error* error);
  static int EventGroup(sd_bus_message* m, void* self, sd_bus_error* error);
  static int AboutToShow(sd_bus_message* m, void* self, sd_bus_error* error);
  static int AboutToShowGroup(sd_bus_message* m, void* self, sd_bus_error* error);
  static int Property(sd_bus* bus, const char* path, const char* interface, const char* property,
                      sd_bus_message* reply, void* self, sd_bus_error* error);

  // Runs what the host's event `event` on item `id` means; false for an unknown id.
  bool Dispatch(std::int32_t id, const char* event);
  void AboutToShowRoot();
  // Tells the host Always On Top's new mark, when the handlers have set it.
  void CheckChanged(bool checked);
  // Always On Top's mark as the handlers set it last.
  bool Checked() const;
  // Appends the a{sv} of the tip line or its separator, as AppendProperties does for the rest.
  int AppendTipLine(sd_bus_message* reply, std::int32_t id, unsigned names) const;
  // Appends its (ia{sv}av), childless.
  int AppendTipLineLayout(sd_bus_message* reply, std::int32_t id, unsigned names) const;
  // Tells the host the tip line's label, while it shows the menu.
  void SendTipLine();

  sd_bus* bus_;
  sd_bus_slot* slot_ = nullptr;
  QtPopupMenu& menu_;
  Events events_;
  FrmQuorvel* form_ = nullptr;
  bool open_ = false;
  std::uint32_t revision_ = 1;
  const std::string* tip_ = nullptr;  // the tip line's text, where the menu has one
  // From the host's "opened" until its "closed": the line is kept live.
  bool tip_line_live_ = false;
};

}  // namespace quorvel::qt
