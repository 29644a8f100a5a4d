// The threads of the program on a native Wayland session.
#include "platform/qt/wayland_threads.h"

#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace quorvel::qt {

void KeepThreadsOnOneProcessor() {
  const int processor = sched_getcpu();
  if (processor < 0) return;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(static_cast<std::size_t>(processor), &one);
  // NOTE: each frame Qt's Wayland plugin commits is answered twice by the compositor (the last
  // buffer released, then the frame callback), and each answer is passed along three threads:
  // both of the plugin's event threads wake on the display's socket, one reads it and hands the
  // events to the UI thread, and waits until they are dispatched. Spread over processors, every
  // one of those hand-overs wakes an idle processor, which costs more than the work itself
  // (shown on weston, past the first minute: 70 to 100 CPU ms a minute spread over processors,
  // 45 to 58 on one). The program does little enough to share one, and starts no other program
  // that would inherit the set. Threads started later inherit the UI thread's.
  const std::unique_ptr<DIR, int (*)(DIR*)> tasks(opendir("/proc/self/task"), closedir);
  if (!tasks) return;
  while (const dirent* entry = readdir(tasks.get())) {
    char* end = nullptr;
    const long thread = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || thread <= 0) continue;
    // A thread that has ended meanwhile fails alone, and is left out.
    sched_setaffinity(static_cast<pid_t>(thread), sizeof one, &one);
  }
}

}  // namespace quorvel::qt
