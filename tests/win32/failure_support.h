// What the Windows tests need to see a failure reported: the lines this process says on the debug
// output, and a system call of this program made to fail where no real failure can be provoked.
#pragma once

#include <windows.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::test {

// Collects, while it lives, each line this process writes with OutputDebugString, as a
// debugger would: the system raises DBG_PRINTEXCEPTION_C for each one, which a vectored handler
// sees before the system's own handler swallows it.
class DebugLines {
 public:
  DebugLines() {
    current_ = this;
    handler_ = AddVectoredExceptionHandler(1, &DebugLines::Seen);
  }
  ~DebugLines() { Stop(); }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;

  // Stops collecting and hands over what was collected. NOTE: GoogleTest writes each failure to
  // the debug output too, so a test takes the lines before it checks them.
  std::vector<std::string> Take() {
    Stop();
    return std::move(lines_);
  }

 private:
  static constexpr DWORD kPrintException = 0x40010006;  // DBG_PRINTEXCEPTION_C

  static LONG CALLBACK Seen(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    // NOTE: Windows raises the wide form first and then this one for the same line; only this
    // one is counted, so each line is seen once on both systems.
    if (current_ != nullptr && record->ExceptionCode == kPrintException &&
        record->NumberParameters >= 2) {
      const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
      current_->lines_.emplace_back(text, strnlen(text, record->ExceptionInformation[0]));
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }

  void Stop() {
    if (handler_ != nullptr) RemoveVectoredExceptionHandler(handler_);
    handler_ = nullptr;
    current_ = nullptr;
  }

  static inline DebugLines* current_ = nullptr;
  PVOID handler_ = nullptr;
  std::vector<std::string> lines_;
};

// Replaces, while it lives, this program's import of `function` from `dll` with `replacement`.
// The backend is linked into the test program, so its calls go through these same import slots.
class ImportPatch {
 public:
  ImportPatch(const char* dll, const char* function, const void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
      if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
      const auto* names =
          reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
      auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
      for (; names->u1.AddressOfData != 0; ++names, ++slots) {
        if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
        const auto* by_name =
            reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) != 0) continue;
        slot_ = reinterpret_cast<void**>(&slots->u1.Function);
        original_ = *slot_;
        Write(const_cast<void*>(replacement));
        return;
      }
    }
  }
  ~ImportPatch() {
    if (slot_ != nullptr) Write(original_);
  }
  ImportPatch(const ImportPatch&) = delete;
  ImportPatch& operator=(const ImportPatch&) = delete;

  // False when the program does not import the function by that name: nothing was replaced.
  bool active() const { return slot_ != nullptr; }

 private:
  void Write(void* value) {
    DWORD protection = 0;
    VirtualProtect(slot_, sizeof(void*), PAGE_READWRITE, &protection);
    *slot_ = value;
    VirtualProtect(slot_, sizeof(void*), protection, &protection);
  }

  void** slot_ = nullptr;
  void* original_ = nullptr;
};

}  // namespace quorvel::test
