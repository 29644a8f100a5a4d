// The count the readout shows: milliseconds since the system started.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

class Win32Clock : public Clock {
 public:
  std::uint64_t MillisecondsSinceStart() override { return GetTickCount64(); }
};

}  // namespace quorvel
