// The tray icon as a StatusNotifierItem on a private session bus, asked as a host asks it (gdbus,
// dbus-send, dbus-monitor): its properties and their size, one NewToolTip per tip change, the
// host's Activate and ContextMenu, the exported menu, and the icon following a watcher that comes
// late and goes, with Qt's XEmbed icon in the display's tray meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <vector>

#include <xcb/xcb.h>

#include "fake/fake_platform.h"
#include "platform/qt/qt_app.h"
#include "platform/qt/single_instance.h"
#include "qt_support/qt_test_support.h"
#include "settings/settings.h"

namespace quorvel::qt {
namespace {

using namespace std::chrono_literals;
using test_support::WaitFor;

// Runs a tool to its end while the event loop goes on serving the item; its standard output.
QString RunTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!WaitFor([&process] { return process.state() == QProcess::NotRunning; }, 10000)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << program.toStdString() << " did not finish";
  }
  if (process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString() << ": "
                  << process.readAllStandardError().toStdString();
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The test's own StatusNotifierWatcher (a host), started and ended by the test.
class Watcher {
 public:
  void Start() {
    const char* program = std::getenv("QUORVEL_SNI_WATCHER");
    ASSERT_NE(program, nullptr) << "QUORVEL_SNI_WATCHER names no watcher";
    process_.start(QString::fromLocal8Bit(program), {});
    ASSERT_TRUE(WaitFor([this] { return process_.readAllStandardOutput().contains("ready"); }))
        << "the watcher did not start";
  }
  void Stop() {
    process_.terminate();
    process_.waitForFinished(5000);
  }
  // What it was asked to show.
  QString Items() {
    return RunTool("gdbus",
                   {"call", "--session", "--dest", "org.kde.StatusNotifierWatcher", "--object-path",
                    "/StatusNotifierWatcher", "--method", "org.freedesktop.DBus.Properties.Get",
                    "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems"});
  }
  ~Watcher() { Stop(); }

 private:
  QProcess process_;
};

// Every message a sender puts on the bus meanwhile, as dbus-monitor sees them.
class Monitor {
 public:
  Monitor(const QString& sender, const QString& type, bool pcap) {
    QStringList args{"--session"};
    if (pcap) args << "--pcap";
    args << QString("type='%1',sender='%2'").arg(type, sender);
    process_.start("dbus-monitor", args);
    process_.waitForStarted();
    // NOTE: dbus-monitor gives no sign once it is monitoring; the bus takes it on within this.
    QTest::qWait(500);
  }
  QByteArray Stop() {
    QTest::qWait(300);
    process_.terminate();
    process_.waitForFinished(5000);
    return process_.readAllStandardOutput();
  }

 private:
  QProcess process_;
};

// The sizes of the D-Bus messages of the given type in a pcap stream of dbus-monitor.
std::vector<std::uint32_t> MessageSizes(const QByteArray& pcap, char type) {
  std::vector<std::uint32_t> sizes;
  qsizetype at = 24;  // the file header
  while (at + 16 <= pcap.size()) {
    std::uint32_t length = 0;
    std::memcpy(&length, pcap.constData() + at + 8, sizeof length);
    const qsizetype data = at + 16;
    if (data + length > pcap.size()) break;
    if (length > 1 && pcap[data + 1] == type) sizes.push_back(length);
    at = data + length;
  }
  return sizes;
}

// The names of the signals in dbus-monitor's text, in order.
QStringList SignalNames(const QByteArray& text) {
  QStringList names;
  static const QRegularExpression kMember("^signal .* sender=:\\S+ .* member=(\\S+)$",
                                          QRegularExpression::MultilineOption);
  for (auto it = kMember.globalMatch(QString::fromUtf8(text)); it.hasNext();)
    names << it.next().captured(1);
  return names;
}

// A tray host's own menu window, as another X client maps it: override-redirect, of the popup
// menu type.
class HostMenuWindow {
 public:
  HostMenuWindow() : c_(xcb_connect(nullptr, nullptr)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const std::uint32_t override_redirect = 1;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 100, 100, 120, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                      &override_redirect);
    const xcb_atom_t type = Atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t popup_menu = Atom("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, type, XCB_ATOM_ATOM, 32, 1,
                        &popup_menu);
    xcb_flush(c_);
  }
  ~HostMenuWindow() { xcb_disconnect(c_); }
  void Map(bool mapped) {
    if (mapped) {
      xcb_map_window(c_, window_);
    } else {
      xcb_unmap_window(c_, window_);
    }
    Sync(c_);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
  }
  void Sync(xcb_connection_t* c) {
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  }

  xcb_connection_t* c_;
  xcb_window_t window_ = 0;
};

class SniTest : public ::testing::Test {
 protected:
  void StartQuorvel() {
    app = std::make_unique<QtQuorvel>(store, process, clock);
    app->Start();
  }
  void TearDown() override {
    if (app) app->menu().menu().hide();
    app.reset();
    watcher.Stop();
    QTest::qWait(50);
  }

  QtTrayIcon& tray() { return app->tray(); }
  QString Service() { return QString::fromStdString(tray().item().Service()); }
  // Whether the item's service name is owned: a watcher that looks through the bus for items
  // finds ours under it, the one name it is registered by.
  bool ServiceOwned() {
    return RunTool("gdbus", {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                             "/org/freedesktop/DBus", "--method",
                             "org.freedesktop.DBus.NameHasOwner", Service()})
        .contains("true");
  }
  QString UniqueName() {
    const QString reply = RunTool("gdbus", {"call", "--session", "--dest", "org.freedesktop.DBus",
                                            "--object-path", "/org/freedesktop/DBus", "--method",
                                            "org.freedesktop.DBus.GetNameOwner", Service()});
    return QRegularExpression("':[^']*'").match(reply).captured(0).remove('\'');
  }
  QString Call(const QString& path, const QString& method, const QStringList& args = {}) {
    return RunTool("gdbus", QStringList{"call", "--session", "--dest", Service(), "--object-path",
                                        path, "--method", method, "--"} +
                                args);
  }
  QString Item(const QString& method, const QStringList& args = {}) {
    return Call("/StatusNotifierItem", "org.kde.StatusNotifierItem." + method, args);
  }
  QString ItemProperty(const QString& name) {
    return Call("/StatusNotifierItem", "org.freedesktop.DBus.Properties.Get",
                {"org.kde.StatusNotifierItem", name});
  }
  QString Layout() {
    return Call("/MenuBar", "com.canonical.dbusmenu.GetLayout", {"0", "-1", "[]"});
  }
  // The exported item id whose label is `label`.
  QString MenuId(const QString& label) {
    const QRegularExpression entry("\\((\\d+), \\{[^}]*'label': <'" +
                                   QRegularExpression::escape(label) + "'>");
    return entry.match(Layout()).captured(1);
  }
  void MenuEvent(const QString& id, const QString& event) {
    Call("/MenuBar", "com.canonical.dbusmenu.Event", {id, event, "<0>", "0"});
  }

  fake::Log log;
  fake::FakeSettingsStore store{log};
  fake::FakeProcess process{log};
  BootClock clock;
  Watcher watcher;
  std::unique_ptr<QtQuorvel> app;
};

TEST_F(SniTest, TheItemTellsTheHostWhatItIsInFewBytesAndNoXEmbedIconShows) {
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  StartQuorvel();
  ASSERT_TRUE(WaitFor([this] { return watcher.Items().contains(Service()); }))
      << watcher.Items().toStdString();
  EXPECT_EQ(tray().xembed(), nullptr) << "a second icon in the display's XEmbed tray";
  EXPECT_TRUE(tray().Available());

  const struct {
    const char* name;
    const char* reply;
  } kProperties[] = {
      {"Category", "(<'ApplicationStatus'>,)"},
      {"Id", "(<'quorvel'>,)"},
      {"Title", "(<'Quorvel'>,)"},
      {"Status", "(<'Active'>,)"},
      {"IconName", "(<'quorvel-tray'>,)"},
      {"IconPixmap", "(<@a(iiay) []>,)"},
      {"ItemIsMenu", "(<false>,)"},
      {"Menu", "(<objectpath '/MenuBar'>,)"},
  };
  for (const auto& property : kProperties) {
    const std::string reply = ItemProperty(property.name).trimmed().toStdString();
    EXPECT_EQ(reply, property.reply) << property.name << " reads " << reply.substr(0, 200);
  }
  // GetAll gives the same values, and the live tip.
  const QString all = Call("/StatusNotifierItem", "org.freedesktop.DBus.Properties.GetAll",
                           {"org.kde.StatusNotifierItem"});
  for (const auto& property : kProperties) {
    QString value = QString(property.reply).mid(1);  // "<value>,)" from "(<value>,)"
    value.chop(2);
    // No picture where the host finds the icon by its name.
    const bool sent = QLatin1String(property.name) != QLatin1String("IconPixmap");
    EXPECT_EQ(all.contains(QString("'%1': %2").arg(property.name, value)), sent)
        << property.name << " in " << all.left(400).toStdString();
  }
  EXPECT_FALSE(all.contains("IconPixmap"));
  EXPECT_TRUE(WaitFor([this] {
    return Call("/StatusNotifierItem", "org.freedesktop.DBus.Properties.GetAll",
                {"org.kde.StatusNotifierItem"})
        .contains(QString::fromStdString(tray().TipText()));
  }));
  // The build tree's icons, laid out as a theme, where the host looks IconName up.
  const QString path =
      QRegularExpression("'([^']*)'").match(ItemProperty("IconThemePath")).captured(1);
  {
    // Looked up as a host's icon loader does, in that folder alone: a theme, with a picture of
    // its own at each size a panel draws the icon.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({path});
    QIcon::setThemeName("hicolor");
    const QIcon themed = QIcon::fromTheme("quorvel-tray");
    QList<int> sizes;
    for (const QSize& size : themed.availableSizes()) sizes.append(size.width());
    // Qt 6.8 also lists the scalable picture, at its nominal size.
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{16, 22, 24, 32, 48})) << path.toStdString();
    EXPECT_TRUE(QFile::exists(path + "/hicolor/scalable/apps/quorvel-tray.svg"));
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
  }
  EXPECT_TRUE(WaitFor([this] { return ItemProperty("ToolTip").contains("Quorvel: "); }))
      << ItemProperty("ToolTip").toStdString();

  // A host fetches everything at each New* signal: the whole answer stays small.
  Monitor monitor(UniqueName(), "method_return", true);
  RunTool("dbus-send",
          {"--session", "--print-reply", "--dest=" + Service(), "/StatusNotifierItem",
           "org.freedesktop.DBus.Properties.GetAll", "string:org.kde.StatusNotifierItem"});
  const std::vector<std::uint32_t> sizes = MessageSizes(monitor.Stop(), 2);
  ASSERT_EQ(sizes.size(), 1u);
  EXPECT_LT(sizes[0], 1024u);
}

TEST_F(SniTest, EachTipChangeSendsOneNewToolTipHeldWhileTheHostsMenuIsOpen) {
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  StartQuorvel();
  ASSERT_TRUE(WaitFor([this] { return tray().item().Registered(); }));
  app->timer().stop();  // the tips below are the test's own
  QTest::qWait(200);
  {
    Monitor monitor(UniqueName(), "signal", false);
    tray().SetTipText("Quorvel: one");
    tray().SetTipText("Quorvel: two");
    EXPECT_EQ(SignalNames(monitor.Stop()), QStringList({"NewToolTip", "NewToolTip"}));
  }
  EXPECT_TRUE(ItemProperty("ToolTip").contains("'Quorvel: two'"));

  // While the host shows its menu it is not told of new tips, though it reads the latest if it
  // asks; it is told once the menu has closed.
  Monitor monitor(UniqueName(), "signal", false);
  MenuEvent("0", "opened");
  tray().SetTipText("Quorvel: three");
  tray().SetTipText("Quorvel: four");
  EXPECT_TRUE(ItemProperty("ToolTip").contains("'Quorvel: four'"));
  MenuEvent("0", "closed");
  EXPECT_EQ(SignalNames(monitor.Stop()), QStringList({"NewToolTip"}));
  EXPECT_TRUE(ItemProperty("ToolTip").contains("'Quorvel: four'"));
}

TEST_F(SniTest, AHostThatSaysOnlyThatItsMenuComesHasTheTipHeldWhileItsMenuWindowIsUp) {
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  StartQuorvel();
  ASSERT_TRUE(WaitFor([this] { return tray().item().Registered(); }));
  app->timer().stop();
  tray().SetTipText("Quorvel: before");
  QTest::qWait(200);
  // The host's own menu window, mapped over the screen after AboutToShowGroup.
  HostMenuWindow host_menu;
  {
    Monitor monitor(UniqueName(), "signal", false);
    Call("/MenuBar", "com.canonical.dbusmenu.AboutToShowGroup", {"[0]"});
    QTest::qWait(100);
    host_menu.Map(true);
    QTest::qWait(200);
    for (const char* tip : {"Quorvel: a", "Quorvel: b", "Quorvel: c"}) tray().SetTipText(tip);
    host_menu.Map(false);
    QTest::qWait(200);
    EXPECT_EQ(SignalNames(monitor.Stop()), QStringList({"NewToolTip"}));
  }
  EXPECT_TRUE(ItemProperty("ToolTip").contains("'Quorvel: c'"));

  // No menu window ever comes: the hold is given up at the second tip change, with that tip.
  Monitor monitor(UniqueName(), "signal", false);
  Call("/MenuBar", "com.canonical.dbusmenu.AboutToShowGroup", {"[0]"});
  QTest::qWait(200);
  tray().SetTipText("Quorvel: d");
  tray().SetTipText("Quorvel: e");
  EXPECT_EQ(SignalNames(monitor.Stop()), QStringList({"NewToolTip"}));
  EXPECT_TRUE(ItemProperty("ToolTip").contains("'Quorvel: e'"));
}

TEST_F(SniTest, ActivateRestoresAHiddenWindowAndTheOtherClicksDoNothing) {
  store.Seed(kSectionWindowPos, kKeyMini, kYes);
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  StartQuorvel();
  ASSERT_TRUE(WaitFor([this] { return tray().item().Registered(); }));
  ASSERT_FALSE(app->form().Visible());
  Item("SecondaryActivate", {"10", "10"});
  Item("Scroll", {"1", "vertical"});
  QTest::qWait(300);
  EXPECT_FALSE(app->form().Visible());
  Item("Activate", {"10", "10"});
  EXPECT_TRUE(WaitFor([this] { return app->widget().isVisible(); }));
  EXPECT_EQ(app->form().State(), WindowState::kNormal);
}

TEST_F(SniTest, ContextMenuOpensTheMenuAtTheHostsPointWithExitInBold) {
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  StartQuorvel();
  ASSERT_TRUE(WaitFor([this] { return tray().item().Registered(); }));
  const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
  Item("ContextMenu", {QString::number(qRound(300 * ratio)), QString::number(qRound(200 * ratio))});
  QMenu& menu = app->menu().menu();
  ASSERT_TRUE(WaitFor([&menu] { return menu.isVisible(); }));
  EXPECT_EQ(menu.pos(), QPoint(300, 200));
  EXPECT_EQ(menu.defaultAction(), app->menu().action(MenuId::kQuit));
}

TEST_F(SniTest, TheExportedMenuRunsEachHandlerAndShowsTheCheckMark) {
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  StartQuorvel();
  ASSERT_TRUE(WaitFor([this] { return tray().item().Registered(); }));
  const QString layout = Layout();
  QStringList labels;
  for (auto it = QRegularExpression("'label': <'([^']*)'>").globalMatch(layout); it.hasNext();)
    labels << it.next().captured(1);
  EXPECT_EQ(labels, QStringList({"_Copy To Clipboard", "A_lways On Top", "E_xit", "_About.."}));
  EXPECT_TRUE(layout.contains("'type': <'separator'>")) << layout.toStdString();
  EXPECT_TRUE(layout.contains("'toggle-type': <'checkmark'>, 'toggle-state': <0>"))
      << layout.toStdString();

  {
    Monitor monitor(UniqueName(), "signal", false);
    MenuEvent(MenuId("A_lways On Top"), "clicked");
    ASSERT_TRUE(WaitFor([this] { return store.Peek(kSectionOptions, kKeyOnTopWritten) == kYes; }));
    const QStringList signals_sent = SignalNames(monitor.Stop());
    EXPECT_TRUE(signals_sent.contains("ItemsPropertiesUpdated"))
        << signals_sent.join(' ').toStdString();
    EXPECT_TRUE(signals_sent.contains("LayoutUpdated")) << signals_sent.join(' ').toStdString();
  }
  EXPECT_TRUE(app->menu().action(MenuId::kAlwaysTop)->isChecked());
  EXPECT_TRUE(Layout().contains("'toggle-state': <1>"));
  // The window's own menu changes the mark too, and the host hears of it.
  app->form().mnualwaystop_Click();
  EXPECT_TRUE(Layout().contains("'toggle-state': <0>"));

  app->timer().stop();
  const QString tip = QString::fromStdString(tray().TipText());
  MenuEvent(MenuId("_Copy To Clipboard"), "clicked");
  EXPECT_TRUE(WaitFor([&tip] { return QApplication::clipboard()->text() == tip; }))
      << QApplication::clipboard()->text().toStdString();
  MenuEvent(MenuId("_About.."), "clicked");
  EXPECT_TRUE(WaitFor([this] { return app->form().About() != nullptr; }));
  MenuEvent(MenuId("E_xit"), "clicked");
  EXPECT_TRUE(WaitFor([this] { return process.ends == 1; }));
}

TEST_F(SniTest, TheIconFollowsAWatcherThatComesLateAndGoes) {
  store.Seed(kSectionWindowPos, kKeyMini, kYes);
  StartQuorvel();
  EXPECT_FALSE(app->form().Visible());
  // No watcher: Qt's icon in the display's XEmbed tray.
  ASSERT_NE(tray().xembed(), nullptr);
  EXPECT_TRUE(WaitFor([this] { return tray().xembed()->isVisible(); }));
  EXPECT_TRUE(tray().Available());
  QTest::qWait(3000);
  EXPECT_TRUE(ServiceOwned()) << "the item's name not kept for a watcher to come";
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  ASSERT_TRUE(WaitFor([this] { return watcher.Items().contains(Service()); }));
  EXPECT_EQ(tray().xembed(), nullptr) << "both icons at once";
  // The item reaches the late host with the live tip, not the one it was made with: the one of
  // the moment the host asked, or of the tick that came while it asked.
  const QString before = QString::fromStdString(tray().TipText());
  const QString tip = ItemProperty("ToolTip");
  const QString after = QString::fromStdString(tray().TipText());
  EXPECT_TRUE(tip.contains(before) || tip.contains(after)) << tip.toStdString();
  EXPECT_TRUE(tip.contains("Quorvel: ")) << tip.toStdString();

  watcher.Stop();
  ASSERT_TRUE(WaitFor([this] { return tray().xembed() != nullptr; })) << "no XEmbed icon back";
  EXPECT_TRUE(tray().xembed()->isVisible());
  EXPECT_FALSE(tray().item().Registered());
  EXPECT_TRUE(ServiceOwned()) << "the item's name given up while the watcher is away";
  EXPECT_TRUE(tray().Available());
  // A tray was there all along, so the window stayed in it.
  QTest::qWait(300);
  EXPECT_FALSE(app->form().Visible());
}

TEST_F(SniTest, AnItemTheWatcherDropsIsRegisteredAgainAndADropClaimedByAnotherIsNotBelieved) {
  store.Seed(kSectionWindowPos, kKeyMini, kYes);
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  StartQuorvel();
  ASSERT_TRUE(WaitFor([this] { return tray().item().HostHolds(); }));
  EXPECT_TRUE(tray().Held());
  // Another client says the watcher dropped us: the item is still held.
  RunTool("gdbus",
          {"emit", "--session", "--dest", UniqueName(), "--object-path", "/StatusNotifierWatcher",
           "--signal", "org.kde.StatusNotifierWatcher.StatusNotifierItemUnregistered", Service()});
  QTest::qWait(300);
  EXPECT_TRUE(tray().item().HostHolds()) << "a drop from another client was believed";
  // The watcher itself drops it, as GNOME's extension does with an item it could not read.
  RunTool("gdbus", {"call", "--session", "--dest", "org.kde.StatusNotifierWatcher", "--object-path",
                    "/StatusNotifierWatcher", "--method", "org.kde.StatusNotifierWatcher.DropItem",
                    Service()});
  EXPECT_FALSE(watcher.Items().contains(Service()));
  ASSERT_TRUE(WaitFor([this] { return watcher.Items().contains(Service()); }, 3000))
      << "not registered again";
  EXPECT_TRUE(WaitFor([this] { return tray().item().HostHolds(); }));
  // Held again within the grace: the window stayed in the tray all along.
  QTest::qWait(static_cast<int>(kTrayGraceMs) + 1200);
  EXPECT_FALSE(app->form().Visible());
}

TEST_F(SniTest, OnlyTheBusItselfIsBelievedWhenItSaysTheWatcherChangedHands) {
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  StartQuorvel();
  ASSERT_TRUE(WaitFor([this] { return tray().item().Registered(); }));
  const QString us = UniqueName();
  // Another client tells us, and us alone, that the watcher went, or came back under a new owner.
  const auto forge = [&us](const QString& old_owner, const QString& new_owner) {
    RunTool("gdbus", {"emit", "--session", "--dest", us, "--object-path", "/org/freedesktop/DBus",
                      "--signal", "org.freedesktop.DBus.NameOwnerChanged",
                      "org.kde.StatusNotifierWatcher", old_owner, new_owner});
    QTest::qWait(300);
  };
  forge(":1.1", "");
  EXPECT_TRUE(tray().item().Registered()) << "a forged 'gone' dropped the item";
  EXPECT_EQ(tray().xembed(), nullptr) << "a forged 'gone' brought the XEmbed icon";

  watcher.Stop();
  ASSERT_TRUE(WaitFor([this] { return tray().xembed() != nullptr; })) << "no XEmbed icon back";
  forge("", ":1.1");
  EXPECT_FALSE(tray().item().WatcherPresent()) << "a forged 'back' was believed";
  EXPECT_NE(tray().xembed(), nullptr);
}

// What a gdbus call gave: its answer, or the error it printed.
struct Answer {
  int exit_code = -1;
  QString out, err;
};

Answer GdbusCall(const QStringList& args) {
  QProcess process;
  process.start("gdbus", QStringList{"call", "--session"} + args);
  if (!WaitFor([&process] { return process.state() == QProcess::NotRunning; }, 10000)) {
    process.kill();
    process.waitForFinished();
    ADD_FAILURE() << "gdbus did not finish";
  }
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

// A list of `count` copies of `item`, as gdbus reads an array.
QString Repeated(const QString& item, int count) {
  QStringList items;
  for (int i = 0; i < count; ++i) items << item;
  return "[" + items.join(',') + "]";
}

TEST_F(SniTest, CallsWithWrongArgumentsOrOverlongListsAreRefusedAndTheRestAnswered) {
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  StartQuorvel();
  ASSERT_TRUE(WaitFor([this] { return tray().item().Registered(); }));
  const QString item = "/StatusNotifierItem";
  const QString menu = "/MenuBar";
  const QString properties = "org.freedesktop.DBus.Properties.";
  const QString dbusmenu = "com.canonical.dbusmenu.";
  const QString sni = "org.kde.StatusNotifierItem";
  const QString refused = "org.freedesktop.DBus.Error.InvalidArgs";
  const struct {
    QString path, method;
    QStringList args;
    QString answer;  // a part of the answer, or of the error
  } kCases[] = {
      {item, properties + "Get", {sni, "Id", "extra"}, refused},
      {item, properties + "GetAll", {sni, "extra"}, refused},
      {item, properties + "Set", {sni, "Id", "<'x'>", "extra"}, refused},
      {menu, properties + "Get", {"com.canonical.dbusmenu", "Version", "extra"}, refused},
      {menu, properties + "GetAll", {"com.canonical.dbusmenu", "extra"}, refused},
      {item, "org.freedesktop.DBus.Peer.Ping", {"extra"}, refused},
      {menu, "org.freedesktop.DBus.Introspectable.Introspect", {"extra"}, refused},
      {item, sni + ".Activate", {"1", "2", "3"}, refused},
      {menu, dbusmenu + "GetLayout", {"0", "-1", "[]", "extra"}, refused},
      {item, properties + "Get", {sni, "Id"}, "'quorvel'"},
      {menu, properties + "Get", {"com.canonical.dbusmenu", "Version"}, "<uint32 3>"},
      // Any depth below 0 is the whole tree.
      {menu, dbusmenu + "GetLayout", {"0", "-2147483648", "[]"}, "'label': <'E_xit'>"},
      {menu, dbusmenu + "GetLayout", {"0", "0", "[]"}, "'children-display': <'submenu'>}, @av [])"},
      // Long lists of ids or names are refused beyond a cap, and answered below it.
      {menu, dbusmenu + "GetGroupProperties", {Repeated("1", 1025), "[]"}, refused},
      {menu, dbusmenu + "GetGroupProperties", {"[1]", Repeated("'label'", 1025)}, refused},
      {menu, dbusmenu + "AboutToShowGroup", {Repeated("1", 1025)}, refused},
      {menu, dbusmenu + "EventGroup", {Repeated("(1, 'hovered', <0>, 0)", 1025)}, refused},
      {menu,
       dbusmenu + "GetGroupProperties",
       {"[2, 3]", Repeated("'no-such'", 1000).replace("]", ", 'toggle-state']")},
       "([(2, {'toggle-state': <0>}), (3, {})],)"},
  };
  for (const auto& call : kCases) {
    const Answer answer = GdbusCall(QStringList{"--dest", Service(), "--object-path", call.path,
                                                "--method", call.method, "--"} +
                                    call.args);
    const QString method = call.method + "(" + call.args.join(", ").left(60) + ")";
    EXPECT_TRUE(answer.out.contains(call.answer) || answer.err.contains(call.answer))
        << method.toStdString() << " gave " << answer.out.left(300).toStdString()
        << answer.err.left(300).toStdString();
  }
  // The item is still served after every refusal.
  EXPECT_TRUE(ItemProperty("Id").contains("'quorvel'"));
}

TEST_F(SniTest, UnderAFloodOfCallsTheReadoutKeepsItsPaceAndASecondStartIsAnswered) {
  const char* flooder = std::getenv("QUORVEL_BUS_FLOOD");
  ASSERT_NE(flooder, nullptr) << "QUORVEL_BUS_FLOOD names no flooding client";
  ASSERT_NO_FATAL_FAILURE(watcher.Start());
  StartQuorvel();
  ASSERT_TRUE(WaitFor([this] { return tray().item().Registered(); }));
  // This start's copy name, served from the same event loop as the item.
  const std::string key = "test:flood:" + std::to_string(::getpid());
  SingleInstance copy = SingleInstance::Claim(key, std::chrono::seconds(2));
  ASSERT_EQ(copy.outcome(), SingleInstance::Outcome::kFirst);
  copy.Serve([] { return true; });

  // Timer1 started again on a whole second, as its ticks settle after the program's start, so
  // that only the flood could move them.
  app->timer().stop();
  ASSERT_TRUE(WaitFor([this] { return clock.MillisecondsSinceStart() % 1000 < 20; }, 3000));
  app->timer().start(1000);
  // When the readout moved on.
  QElapsedTimer clock_since_start;
  clock_since_start.start();
  std::vector<qint64> ticks;
  std::string last_tip = tray().TipText();
  QObject::connect(&app->timer(), &QTimer::timeout, &app->timer(), [&] {
    if (tray().TipText() == last_tip) return;
    last_tip = tray().TipText();
    ticks.push_back(clock_since_start.elapsed());
  });
  // Half the clients ask for the most work a call may, half for the menu a host reads.
  constexpr int kClients = 8;
  constexpr double kSeconds = 8;
  std::vector<std::unique_ptr<QProcess>> clients;
  for (const char* kind : {"GetGroupProperties", "GetLayout"}) {
    for (int i = 0; i < kClients / 2; ++i) {
      clients.push_back(std::make_unique<QProcess>());
      clients.back()->start(flooder, {Service(), QString::number(kSeconds), kind});
    }
  }
  const qint64 flood_start = clock_since_start.elapsed();
  QTest::qWait(static_cast<int>(kSeconds * 500));
  std::future<SingleInstance::Outcome> second = std::async(std::launch::async, [&key] {
    return SingleInstance::Claim(key, std::chrono::seconds(2)).outcome();
  });
  ASSERT_TRUE(WaitFor([&second] { return second.wait_for(0ms) == std::future_status::ready; }));
  EXPECT_EQ(second.get(), SingleInstance::Outcome::kShown) << "a second start went unanswered";
  long answered = 0;
  for (auto& client : clients) {
    ASSERT_TRUE(WaitFor([&client] { return client->state() == QProcess::NotRunning; }, 20000));
    answered += client->readAllStandardOutput().trimmed().toLong();
  }
  const qint64 flood_end = clock_since_start.elapsed();
  qint64 longest = 0;
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    if (ticks[i] < flood_start) continue;
    longest = std::max(longest, ticks[i] - ticks[i - 1]);
  }
  std::printf(
      "flood: %ld calls answered in %.1f s, the readout moved %zu times, at most %lld ms apart\n",
      answered, static_cast<double>(flood_end - flood_start) / 1000.0, ticks.size(),
      static_cast<long long>(longest));
  EXPECT_GT(answered, 1000) << "the flood never reached the item";
  QStringList moved;
  for (const qint64 tick : ticks) moved << QString::number(tick - flood_start);
  EXPECT_LE(longest, 1100) << "the readout stood still under the flood; it moved at "
                           << moved.join(", ").toStdString() << " ms";
}

}  // namespace
}  // namespace quorvel::qt
