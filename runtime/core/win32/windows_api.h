// The one way Win32-bound code includes the Windows headers: lean, and without the
// min/max macros that break <algorithm>. Only files under win32/, app/ and framework/
// include it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
