// A client that floods the tray item with calls for a while, as a buggy or hostile program of the
// session may: bus_flood SERVICE SECONDS KIND, 16 calls in flight at every moment. KIND is GetAll,
// GetLayout, or GetGroupProperties with as many ids as a call may list, the most work one call can
// ask for. Prints how many were answered.
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

constexpr int kInFlight = 16;
constexpr int kMostIds = 1024;

enum class Kind { kGetAll, kGetLayout, kGetGroupProperties };

struct Flood {
  sd_bus* bus = nullptr;
  const char* service = nullptr;
  Kind kind = Kind::kGetAll;
  std::int32_t ids[kMostIds] = {};
  long answered = 0;
};

int Answered(sd_bus_message* m, void* flood, sd_bus_error* error);

void Call(Flood& flood) {
  switch (flood.kind) {
    case Kind::kGetAll:
      sd_bus_call_method_async(flood.bus, nullptr, flood.service, "/StatusNotifierItem",
                               "org.freedesktop.DBus.Properties", "GetAll", &Answered, &flood, "s",
                               "org.kde.StatusNotifierItem");
      break;
    case Kind::kGetLayout:
      sd_bus_call_method_async(flood.bus, nullptr, flood.service, "/MenuBar",
                               "com.canonical.dbusmenu", "GetLayout", &Answered, &flood, "iias", 0,
                               -1, 0);
      break;
    case Kind::kGetGroupProperties: {
      sd_bus_message* call = nullptr;
      if (sd_bus_message_new_method_call(flood.bus, &call, flood.service, "/MenuBar",
                                         "com.canonical.dbusmenu", "GetGroupProperties") < 0)
        return;
      if (sd_bus_message_append_array(call, 'i', flood.ids, sizeof flood.ids) >= 0 &&
          sd_bus_message_append(call, "as", 0) >= 0)
        sd_bus_call_async(flood.bus, nullptr, call, &Answered, &flood, 0);
      sd_bus_message_unref(call);
      break;
    }
  }
}

int Answered(sd_bus_message* m, void* flood, sd_bus_error*) {
  auto& f = *static_cast<Flood*>(flood);
  if (!sd_bus_message_is_method_error(m, nullptr)) ++f.answered;
  Call(f);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bus_flood SERVICE SECONDS GetAll|GetLayout|GetGroupProperties\n");
    return 2;
  }
  Flood flood;
  flood.service = argv[1];
  const std::string_view kind = argv[3];
  flood.kind = kind == "GetLayout"            ? Kind::kGetLayout
               : kind == "GetGroupProperties" ? Kind::kGetGroupProperties
                                              : Kind::kGetAll;
  for (int i = 0; i < kMostIds; ++i) flood.ids[i] = i % 6;
  if (sd_bus_open_user(&flood.bus) < 0) {
    std::fprintf(stderr, "bus_flood: no session bus\n");
    return 1;
  }
  for (int i = 0; i < kInFlight; ++i) Call(flood);
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(static_cast<long>(std::atof(argv[2]) * 1000));
  while (std::chrono::steady_clock::now() < end) {
    const int r = sd_bus_process(flood.bus, nullptr);
    if (r < 0) break;
    if (r == 0) sd_bus_wait(flood.bus, 100'000);
  }
  std::printf("%ld\n", flood.answered);
  sd_bus_flush_close_unref(flood.bus);
  return 0;
}
