// The class property handlers of BUTTON, CHECK, RADIO, OPTION, GROUP, STRING, REGION,
// LINE, BOX, PANEL, IMAGE, LIST, DROPLIST, COMBO and SHEET. Win32.
#pragma once

namespace tsl::controls::win32 {

// Enters the handlers with the engine's per-kind registration. Called by StartControls.
void RegisterKindProperties();

}  // namespace tsl::controls::win32
