// The tray item and its exported menu under libFuzzer: each input becomes one D-Bus method call,
// built from the input's bytes and sent over a private bus to the item as any client of the
// session may send it. Every call must be answered, with a reply or an error, and the item must
// answer the next one; AddressSanitizer and UndefinedBehaviorSanitizer watch the handlers.
//
// An input reads: the path (a byte), the method (a byte), then either the method's own signature
// or one of the input's (a byte: odd for the input's, then its length and its letters), then the
// arguments' values, each taken from the bytes that follow (missing bytes read as zeros).
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/qt_menu.h"
#include "platform/qt/sni_item.h"

namespace {

using quorvel::qt::QtPopupMenu;
using quorvel::qt::SniEvents;
using quorvel::qt::StatusNotifierItem;

constexpr const char* kPaths[] = {"/StatusNotifierItem", "/MenuBar", "/", "/MenuBar/1"};

struct Method {
  const char* interface;
  const char* member;
  const char* signature;
};
constexpr Method kMethods[] = {
    {"org.kde.StatusNotifierItem", "Activate", "ii"},
    {"org.kde.StatusNotifierItem", "SecondaryActivate", "ii"},
    {"org.kde.StatusNotifierItem", "ContextMenu", "ii"},
    {"org.kde.StatusNotifierItem", "Scroll", "is"},
    {"com.canonical.dbusmenu", "GetLayout", "iias"},
    {"com.canonical.dbusmenu", "GetGroupProperties", "aias"},
    {"com.canonical.dbusmenu", "GetProperty", "is"},
    {"com.canonical.dbusmenu", "Event", "isvu"},
    {"com.canonical.dbusmenu", "EventGroup", "a(isvu)"},
    {"com.canonical.dbusmenu", "AboutToShow", "i"},
    {"com.canonical.dbusmenu", "AboutToShowGroup", "ai"},
    {"org.freedesktop.DBus.Properties", "Get", "ss"},
    {"org.freedesktop.DBus.Properties", "GetAll", "s"},
    {"org.freedesktop.DBus.Properties", "Set", "ssv"},
    {"org.freedesktop.DBus.Introspectable", "Introspect", ""},
    {"org.freedesktop.DBus.Peer", "Ping", ""},
    {"org.freedesktop.DBus.Peer", "GetMachineId", ""},
    {"org.example.Nothing", "Nothing", "s"},
};

// Texts the handlers look for, so that the fuzzer reaches past their first test.
constexpr const char* kWords[] = {
    "",
    "org.kde.StatusNotifierItem",
    "com.canonical.dbusmenu",
    "org.freedesktop.DBus.Properties",
    "ToolTip",
    "IconPixmap",
    "IconName",
    "Menu",
    "Status",
    "Version",
    "label",
    "type",
    "toggle-type",
    "toggle-state",
    "children-display",
    "clicked",
    "opened",
    "closed",
    "hovered",
    "vertical",
};
constexpr const char* kVariantSignatures[] = {"s", "i", "u", "b", "as", "ai", "(ii)", "v", "a{sv}"};
constexpr std::string_view kSignatureLetters = "ybnqiuxtdsogva(){}";

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  template <typename T>
  T Value() {
    T value{};
    unsigned char raw[sizeof(T)] = {};
    for (unsigned char& byte : raw) byte = Byte();
    std::memcpy(&value, raw, sizeof raw);
    return value;
  }
  std::string Text() {
    const std::uint8_t pick = Byte();
    if (pick < 0x80) return kWords[pick % std::size(kWords)];
    std::string text(pick & 0x3f, ' ');
    for (char& c : text) c = static_cast<char>(' ' + Byte() % 95);  // printable ASCII
    return text;
  }
  std::size_t Left() const { return size_ - at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

bool IsBasic(char c) {
  return std::string_view("ybnqiuxtdsog").find(c) != std::string_view::npos;
}

// The length of the one complete type that `signature` starts with; 0 when it is not one that
// D-Bus allows (an empty struct, a dict entry outside an array or not of a basic key and a value).
std::size_t TypeLength(std::string_view signature, bool in_array = false) {
  if (signature.empty()) return 0;
  const char c = signature[0];
  if (c == 'a') {
    const std::size_t element = TypeLength(signature.substr(1), true);
    return element ? element + 1 : 0;
  }
  if (c == '(' || (c == '{' && in_array)) {
    const char close = c == '(' ? ')' : '}';
    std::size_t at = 1;
    int members = 0;
    while (at < signature.size() && signature[at] != close) {
      const std::size_t length = TypeLength(signature.substr(at));
      if (!length) return 0;
      if (c == '{' && members == 0 && !IsBasic(signature[at])) return 0;
      at += length;
      ++members;
    }
    if (at >= signature.size() || members == 0 || (c == '{' && members != 2)) return 0;
    return at + 1;
  }
  return IsBasic(c) || c == 'v' ? 1 : 0;
}

int AppendValues(sd_bus_message* m, std::string_view signature, Bytes& in, int depth);

// Appends one value of the complete type `type`.
int AppendValue(sd_bus_message* m, std::string_view type, Bytes& in, int depth) {
  if (depth > 8) return -EINVAL;
  switch (type[0]) {
    case 'y': {
      const auto v = in.Value<std::uint8_t>();
      return sd_bus_message_append_basic(m, 'y', &v);
    }
    case 'b': {
      const int v = in.Byte() & 1;
      return sd_bus_message_append_basic(m, 'b', &v);
    }
    case 'n':
    case 'q': {
      const auto v = in.Value<std::uint16_t>();
      return sd_bus_message_append_basic(m, type[0], &v);
    }
    case 'i':
    case 'u': {
      const auto v = in.Value<std::uint32_t>();
      return sd_bus_message_append_basic(m, type[0], &v);
    }
    case 'x':
    case 't': {
      const auto v = in.Value<std::uint64_t>();
      return sd_bus_message_append_basic(m, type[0], &v);
    }
    case 'd': {
      const double v = static_cast<double>(in.Value<std::int32_t>()) / 7.0;
      return sd_bus_message_append_basic(m, 'd', &v);
    }
    case 's':
      return sd_bus_message_append_basic(m, 's', in.Text().c_str());
    case 'o':
      return sd_bus_message_append_basic(m, 'o', kPaths[in.Byte() % std::size(kPaths)]);
    case 'g':
      return sd_bus_message_append_basic(
          m, 'g', kVariantSignatures[in.Byte() % std::size(kVariantSignatures)]);
    case 'v': {
      const char* inner = kVariantSignatures[in.Byte() % std::size(kVariantSignatures)];
      int r = sd_bus_message_open_container(m, 'v', inner);
      if (r >= 0) r = AppendValue(m, inner, in, depth + 1);
      if (r >= 0) r = sd_bus_message_close_container(m);
      return r;
    }
    case 'a': {
      const std::string element(type.substr(1));
      const std::uint8_t pick = in.Byte();
      // Now and then a long list of numbers, past the caps on ids.
      if ((pick & 0x80) && (element == "i" || element == "u" || element == "y")) {
        const std::size_t count = in.Value<std::uint16_t>() % 2048;
        const std::size_t width = element == "y" ? 1 : 4;
        std::vector<std::uint8_t> filler(count * width);
        for (std::size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<std::uint8_t>(i);
        return sd_bus_message_append_array(m, element[0], filler.data(), filler.size());
      }
      const std::string contents = element[0] == '{' ? element.substr(1, element.size() - 2) : "";
      int r = sd_bus_message_open_container(m, 'a', element.c_str());
      for (int i = 0; r >= 0 && i < pick % 8; ++i) {
        if (element[0] == '{') {
          r = sd_bus_message_open_container(m, 'e', contents.c_str());
          if (r >= 0) r = AppendValues(m, contents, in, depth + 1);
          if (r >= 0) r = sd_bus_message_close_container(m);
        } else {
          r = AppendValue(m, element, in, depth + 1);
        }
      }
      if (r >= 0) r = sd_bus_message_close_container(m);
      return r;
    }
    case '(': {
      const std::string contents(type.substr(1, type.size() - 2));
      int r = sd_bus_message_open_container(m, 'r', contents.c_str());
      if (r >= 0) r = AppendValues(m, contents, in, depth + 1);
      if (r >= 0) r = sd_bus_message_close_container(m);
      return r;
    }
    default:
      return -EINVAL;
  }
}

// Appends one value of each complete type in `signature`.
int AppendValues(sd_bus_message* m, std::string_view signature, Bytes& in, int depth) {
  while (!signature.empty()) {
    const std::size_t length = TypeLength(signature);
    if (!length) return -EINVAL;
    const int r = AppendValue(m, signature.substr(0, length), in, depth);
    if (r < 0) return r;
    signature.remove_prefix(length);
  }
  return 0;
}

pid_t bus_daemon = -1;

// Starts a dbus-daemon of the fuzzer's own, ended with it; its address.
std::string StartBus() {
  int out[2];
  if (::pipe(out) != 0) return {};
  bus_daemon = ::fork();
  if (bus_daemon == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--print-address=1", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string address;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') address += c;
  ::close(out[0]);
  return address;
}

void StopBus() {
  if (bus_daemon > 0) {
    ::kill(bus_daemon, SIGTERM);
    ::waitpid(bus_daemon, nullptr, 0);
  }
}

struct World {
  QApplication* app = nullptr;
  QtPopupMenu* menu = nullptr;
  StatusNotifierItem* item = nullptr;
  sd_bus* client = nullptr;
};
World world;

// Runs the item's event loop and the client's bus until `done` holds; false after 5 s.
template <typename Done>
bool Serve(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (sd_bus_process(world.client, nullptr) == 0) sd_bus_wait(world.client, 200);
  }
  return true;
}

int Answered(sd_bus_message*, void* answered, sd_bus_error*) {
  *static_cast<bool*>(answered) = true;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const std::string address = StartBus();
  if (address.empty()) {
    std::fprintf(stderr, "sni_bus_fuzz: dbus-daemon did not start\n");
    std::exit(1);
  }
  std::atexit(StopBus);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  world.app = new QApplication(*argc, *argv);
  world.menu = new QtPopupMenu();
  world.item = new StatusNotifierItem(
      *world.menu, "Quorvel: 1 Day, 2 Hours, 03 Minutes, 04 Seconds", SniEvents{});
  world.item->SetShown(true);
  if (sd_bus_open_user(&world.client) < 0) {
    std::fprintf(stderr, "sni_bus_fuzz: the fuzzer cannot reach its bus\n");
    std::exit(1);
  }
  // Until the item owns its name.
  const bool owned = Serve([] {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int has = 0;
    if (sd_bus_call_method(world.client, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                           world.item->Service().c_str()) >= 0)
      sd_bus_message_read(reply, "b", &has);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return has != 0;
  });
  if (!owned) {
    std::fprintf(stderr, "sni_bus_fuzz: the item did not take its name on the bus\n");
    std::exit(1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const char* path = kPaths[in.Byte() % std::size(kPaths)];
  const Method& method = kMethods[in.Byte() % std::size(kMethods)];
  std::string signature = method.signature;
  if (in.Byte() & 1) {
    signature.assign(in.Byte() % 9, ' ');
    for (char& c : signature) c = kSignatureLetters[in.Byte() % kSignatureLetters.size()];
  }
  sd_bus_message* call = nullptr;
  if (sd_bus_message_new_method_call(world.client, &call, world.item->Service().c_str(), path,
                                     method.interface, method.member) < 0)
    std::abort();
  // A signature sd-bus itself refuses to write is no call a client could make.
  if (AppendValues(call, signature, in, 0) < 0) {
    sd_bus_message_unref(call);
    return -1;
  }
  bool answered = false;
  sd_bus_slot* slot = nullptr;
  const int r = sd_bus_call_async(world.client, &slot, call, &Answered, &answered, 10'000'000);
  sd_bus_message_unref(call);
  if (r < 0) return -1;  // too large for the bus, say
  if (!Serve([&answered] { return answered || sd_bus_is_open(world.client) <= 0; })) {
    std::fprintf(stderr, "sni_bus_fuzz: %s.%s on %s was never answered\n", method.interface,
                 method.member, path);
    std::abort();
  }
  sd_bus_slot_unref(slot);
  if (sd_bus_is_open(world.client) <= 0) {
    // The bus put the fuzzer's own connection out for a message it would not carry: that says
    // nothing of the item, and the next input comes on a new connection.
    world.client = sd_bus_flush_close_unref(world.client);
    if (sd_bus_open_user(&world.client) < 0) std::abort();
    return -1;
  }
  // Whatever the call did, the item still answers.
  bool pinged = false;
  sd_bus_slot* ping = nullptr;
  if (sd_bus_call_method_async(world.client, &ping, world.item->Service().c_str(),
                               "/StatusNotifierItem", "org.freedesktop.DBus.Peer", "Ping",
                               &Answered, &pinged, "") < 0 ||
      !Serve([&pinged] { return pinged; })) {
    std::fprintf(stderr, "sni_bus_fuzz: the item no longer answers\n");
    std::abort();
  }
  sd_bus_slot_unref(ping);
  return 0;
}
