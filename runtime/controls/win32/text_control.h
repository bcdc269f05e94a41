// TEXT behaviour on its native windows: the multi-line TslText stores the whole string
// variable with its line breaks when the focus leaves; the single-line TslSingleLine is an
// entry without a picture. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"

#include <cstdint>
#include <string_view>

namespace tsl::controls::win32 {

// Installs the post-creation step of TEXT (kind 17). Once per process; StartControls
// calls it.
void StartTextControls();

// Shows the variable again (a refresh after it changed).
void DisplayText(HWND hwnd);

// A text variable's value as shown: without its trailing blanks.
std::string_view TextWithoutTrailingBlanks(std::string_view text);
// How many characters a TEXT on a variable of `type` and `size` takes: the size of a
// STRING, one less for CSTRING and PSTRING; 0 (no limit) for other types.
int TextLimitOfVariable(int type, std::uint32_t size);

}  // namespace tsl::controls::win32
