// The threads of the program on a native Wayland session.
#pragma once

namespace quorvel::qt {

// Keeps every thread of the process, and every thread started after, on the one processor the
// caller runs on. Call on the UI thread once Qt's Wayland plugin has started its threads.
void KeepThreadsOnOneProcessor();

}  // namespace quorvel::qt
