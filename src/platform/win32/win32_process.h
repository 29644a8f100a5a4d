// The end of the program, with its exit status.
#pragma once

#include "platform/platform.h"
#include "platform/win32/registry_store.h"
#include "platform/win32/win32_api.h"

namespace quorvel {

// Ends the program with status 1 when a setting could not be saved, as the Linux program does.
class Win32Process : public Process {
 public:
  explicit Win32Process(const RegistrySettingsStore& store) : store_(store) {}
  void EndNow() override { ExitProcess(store_.WriteFailed() ? 1 : 0); }

 private:
  const RegistrySettingsStore& store_;
};

}  // namespace quorvel
