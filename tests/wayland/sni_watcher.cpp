// A notification-area host as desktops announce it on the session bus (a StatusNotifierWatcher
// with a host registered), for a session that has none of its own: with it, Qt finds a tray on
// weston, so the program's tray paths can be tried on native Wayland. Prints "ready" once owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <cstdio>

namespace {

// Answers D-Bus calls on one object path by hand, without generated adaptors. main puts the object
// on the session bus and then takes the service name, after which the event loop feeds each call
// to handleMessage. Item registrations gather in a list that later property reads return, while
// the other two properties have fixed answers. The XML here only describes the interface to
// introspecting callers; dispatch compares member names itself, so the two must be changed
// together.
constexpr const char* kInterface = R"(<node>
 <interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
 </interface>
</node>)";

class Watcher : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override {
    // The node's own interface, without the outer <node> the caller adds.
    QString xml = QString::fromUtf8(kInterface);
    // Both patterns include the line break, so they match only while the tags stand on lines of
    // their own in kInterface.
    xml.remove(QStringLiteral("<node>\n"));
    xml.remove(QStringLiteral("\n</node>"));
    return xml;
  }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    const QString member = message.member();
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
        member == QLatin1String("Get")) {
      const QString name = message.arguments().value(1).toString();
      QVariant value;
      if (name == QLatin1String("IsStatusNotifierHostRegistered")) {
        value = true;
      } else if (name == QLatin1String("ProtocolVersion")) {
        value = 0;
      } else if (name == QLatin1String("RegisteredStatusNotifierItems")) {
        value = items_;
      } else {
        return false;
      }
      bus.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      return true;
    }
    if (member == QLatin1String("RegisterStatusNotifierItem")) {
      const QString item = message.arguments().value(0).toString();
      items_ << item;
      QDBusMessage signal = QDBusMessage::createSignal(
          QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.kde.StatusNotifierWatcher"),
          QStringLiteral("StatusNotifierItemRegistered"));
      signal << item;
      bus.send(message.createReply());
      bus.send(signal);
      return true;
    }
    // The tests' own call: drops an item, as a host does that could not read it.
    if (member == QLatin1String("DropItem")) {
      const QString item = message.arguments().value(0).toString();
      items_.removeAll(item);
      QDBusMessage signal = QDBusMessage::createSignal(
          QStringLiteral("/StatusNotifierWatcher"), QStringLiteral("org.kde.StatusNotifierWatcher"),
          QStringLiteral("StatusNotifierItemUnregistered"));
      signal << item;
      bus.send(signal);
      bus.send(message.createReply());
      return true;
    }
    if (member == QLatin1String("RegisterStatusNotifierHost")) {
      bus.send(message.createReply());
      return true;
    }
    return false;
  }

 private:
  QStringList items_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Watcher watcher;
  // The object goes up before the name, so whoever sees the name appear finds the object already
  // there.
  if (!bus.isConnected() ||
      !bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher) ||
      !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
    std::fprintf(stderr, "sni_watcher: cannot own org.kde.StatusNotifierWatcher on the bus\n");
    return 1;
  }
  std::printf("ready\n");
  // Piped output is buffered and exec() blocks, so without the flush a waiting script would not
  // see the line.
  std::fflush(stdout);
  return app.exec();
}
