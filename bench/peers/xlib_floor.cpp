// The floor for an X11 client: one raw Xlib window that redraws one line of running time every
// second, with nothing else. The bench measures it beside Quorvel to show what X itself costs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstring>

namespace {

// Once the window is set up, main alternates between draining X events and sleeping in poll until
// the next deadline. Draw runs on an Expose and at each poll timeout, and a close request ends the
// loop. The text comes from the boot clock, the pacing from CLOCK_MONOTONIC, which setting the
// system time does not move.
long SecondsSinceBoot() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec;
}

// The nanosecond difference may be negative: from 10.9 s to a deadline of 11.2 s is 1000 - 700 =
// 300. A passed deadline gives 0, because poll takes a negative timeout as no limit.
long MillisecondsUntil(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long ms =
      (deadline.tv_sec - now.tv_sec) * 1000 + (deadline.tv_nsec - now.tv_nsec) / 1000000;
  return ms < 0 ? 0 : ms;
}

void Draw(Display* display, Window window, GC gc) {
  const long s = SecondsSinceBoot();
  char line[96];
  const int length =
      std::snprintf(line, sizeof line, "%ld Days, %ld Hours, %02ld Minutes, %02ld Seconds",
                    s / 86400, s / 3600 % 24, s / 60 % 60, s % 60);
  XClearWindow(display, window);
  XDrawString(display, window, gc, 8, 20, line, length);
  XFlush(display);
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("xlib_floor: cannot open the display\n", stderr);
    return 1;
  }
  const int screen = DefaultScreen(display);
  Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 297, 32, 0,
                                      BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, "xlib-floor");
  XClassHint hint{const_cast<char*>("xlib-floor"), const_cast<char*>("XlibFloor")};
  XSetClassHint(display, window, &hint);
  Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &delete_window, 1);
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, BlackPixel(display, screen));
  XMapWindow(display, window);
  XFlush(display);

  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += 1;
  pollfd fd{ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    // Xlib may already hold events in its own queue, where poll on the socket cannot see them, so
    // the queue is emptied before each sleep.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == Expose && event.xexpose.count == 0) Draw(display, window, gc);
      if (event.type == ClientMessage &&
          static_cast<Atom>(event.xclient.data.l[0]) == delete_window) {
        XCloseDisplay(display);
        return 0;
      }
    }
    if (poll(&fd, 1, static_cast<int>(MillisecondsUntil(deadline))) == 0) {
      Draw(display, window, gc);
      // Stepping from the old deadline rather than from now keeps a late wake-up from shifting
      // later ticks.
      deadline.tv_sec += 1;
    }
  }
}
