// The session's clipboard through zwlr_data_control_manager_v1 (sway and other wlroots
// compositors, KWin): a selection any client may set, with or without the keyboard focus.
#include "platform/qt/wayland_data_control.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace quorvel::qt {

namespace {

// What a reader may ask for: Wayland's own names for plain text, and those Xwayland passes on for
// X11 programs. The readout line is ASCII, the same bytes in each.
constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING",
                                      "TEXT", "STRING"};

// Writes the whole of `text` to a reader's pipe and closes it, without ever waiting on the reader:
// a reader that is slow or gone gets what fits, and the program goes on.
void WriteToReader(int fd, std::string_view text) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  // NOTE: a reader that closed its end makes the write raise SIGPIPE, which would end the
  // program; it is held back on this thread and taken off again, so the write only fails.
  sigset_t pipe_signal, earlier;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &earlier);
  bool raised = false;
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      raised = errno == EPIPE;
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  if (raised) {
    const timespec no_wait{};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
  close(fd);
}

}  // namespace

std::unique_ptr<WaylandDataControl> WaylandDataControl::Connect() {
  // NOTE: wl_display_connect with no name falls back to "wayland-0", a compositor this session may
  // not be on; only the one the session names is tried.
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (!name || !*name) return nullptr;
  std::unique_ptr<WaylandDataControl> self(new WaylandDataControl);
  self->display_ = wl_display_connect(name);
  if (!self->display_) return nullptr;
  static const wl_registry_listener kRegistry = {
      .global =
          [](void* data, wl_registry* registry, std::uint32_t id, const char* interface,
             std::uint32_t) {
            auto* found = static_cast<WaylandDataControl*>(data);
            if (!found->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
              found->seat_ =
                  static_cast<wl_seat*>(wl_registry_bind(registry, id, &wl_seat_interface, 1));
            } else if (!found->manager_ &&
                       std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0) {
              // Version 1 is the clipboard alone; version 2 adds the primary selection's events,
              // which this program has no use for.
              found->manager_ = static_cast<zwlr_data_control_manager_v1*>(
                  wl_registry_bind(registry, id, &zwlr_data_control_manager_v1_interface, 1));
            }
          },
      .global_remove = [](void*, wl_registry*, std::uint32_t) {},
  };
  self->registry_ = wl_display_get_registry(self->display_);
  wl_registry_add_listener(self->registry_, &kRegistry, self.get());
  if (wl_display_roundtrip(self->display_) < 0 || !self->seat_ || !self->manager_) return nullptr;
  self->notifier_ =
      std::make_unique<QSocketNotifier>(wl_display_get_fd(self->display_), QSocketNotifier::Read);
  QObject::connect(self->notifier_.get(), &QSocketNotifier::activated, self->notifier_.get(),
                   [raw = self.get()] { raw->Dispatch(); });
  return self;
}

WaylandDataControl::~WaylandDataControl() {
  notifier_.reset();
  Drop();
}

bool WaylandDataControl::SetText(std::string_view text) {
  if (!display_) return false;
  static const zwlr_data_control_source_v1_listener kSource = {
      .send =
          [](void* data, zwlr_data_control_source_v1*, const char*, std::int32_t fd) {
            WriteToReader(fd, static_cast<WaylandDataControl*>(data)->text_);
          },
      .cancelled =
          [](void* data, zwlr_data_control_source_v1* source) {
            // Another program's copy took the clipboard: this one is done with.
            auto* self = static_cast<WaylandDataControl*>(data);
            zwlr_data_control_source_v1_destroy(source);
            if (source == self->source_) {
              self->source_ = nullptr;
              self->DropSelection();
            }
          },
  };
  // The device tells of every later change of the clipboard, by any program; each offer it makes
  // is let go at once, as nothing here reads the clipboard.
  static const zwlr_data_control_device_v1_listener kDevice = {
      .data_offer = [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {},
      .selection =
          [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
            if (offer) zwlr_data_control_offer_v1_destroy(offer);
          },
      .finished =
          [](void* data, zwlr_data_control_device_v1*) {
            static_cast<WaylandDataControl*>(data)->DropSelection();
          },
      .primary_selection =
          [](void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
            if (offer) zwlr_data_control_offer_v1_destroy(offer);
          },
  };
  text_.assign(text);
  if (!device_) {
    device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
    zwlr_data_control_device_v1_add_listener(device_, &kDevice, this);
  }
  // The source it replaces is told it is cancelled, and goes then.
  source_ = zwlr_data_control_manager_v1_create_data_source(manager_);
  zwlr_data_control_source_v1_add_listener(source_, &kSource, this);
  for (const char* type : kTextTypes) zwlr_data_control_source_v1_offer(source_, type);
  zwlr_data_control_device_v1_set_selection(device_, source_);
  if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
    Drop();
    return false;
  }
  return true;
}

// Serves what the compositor sends: readers asking for the text, the end of our selection.
void WaylandDataControl::Dispatch() {
  if (!display_) return;
  if (wl_display_prepare_read(display_) == 0) wl_display_read_events(display_);
  wl_display_dispatch_pending(display_);
  wl_display_flush(display_);
  if (const int error = wl_display_get_error(display_)) {
    std::fprintf(stderr, "quorvel: the Wayland clipboard's connection ended (%s)\n",
                 std::strerror(error));
    // NOTE: a closed socket stays readable, so the notifier would fire without end; it goes with
    // the connection, and the next copy connects anew.
    Drop();
  }
}

// Stops hearing of the clipboard once it holds another program's copy.
void WaylandDataControl::DropSelection() {
  if (source_) zwlr_data_control_source_v1_destroy(source_);
  source_ = nullptr;
  if (device_) zwlr_data_control_device_v1_destroy(device_);
  device_ = nullptr;
  if (display_) wl_display_flush(display_);
}

void WaylandDataControl::Drop() {
  // From the notifier's own signal too, where it may not be deleted at once.
  if (notifier_) {
    notifier_->setEnabled(false);
    notifier_.release()->deleteLater();
  }
  if (!display_) return;
  DropSelection();
  if (manager_) zwlr_data_control_manager_v1_destroy(manager_);
  if (seat_) wl_seat_destroy(seat_);
  if (registry_) wl_registry_destroy(registry_);
  manager_ = nullptr;
  seat_ = nullptr;
  registry_ = nullptr;
  wl_display_disconnect(display_);
  display_ = nullptr;
}

}  // namespace quorvel::qt
