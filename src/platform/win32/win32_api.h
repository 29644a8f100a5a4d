// The one place the Windows backend includes the system headers. What they are built with
// (wide-character APIs, Windows 7 as the oldest system, no min/max macros) is set once, for every
// file of the backend and its tests, by the build (platform/win32/CMakeLists.txt).
#pragma once

#include <windows.h>
