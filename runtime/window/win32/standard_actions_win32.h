// Carrying out standard actions for a window: MDI arrangement through the frame's MDI
// client, clipboard messages to the focus control, closing the window; help and printer
// set-up through hooks their subsystems install. Win32; the window's thread.
#pragma once

#include <cstdint>

namespace tsl::window::win32 {

class Window;

// False when `number` is not a standard action (the caller goes on as without one).
bool DoStandardAction(Window& window, std::int32_t number);

// Help (actions 5 to 8) and printer set-up (16) belong to subsystems of their own; until
// they install a handler these actions do nothing and count as carried out. A help
// handler answers whether help was shown (the window's help-shown mark is then set).
using HelpActionHandler = bool (*)(Window& window, std::int32_t number);
HelpActionHandler SetHelpActionHandler(HelpActionHandler handler);
using PrinterSetupHandler = void (*)(Window& window);
PrinterSetupHandler SetPrinterSetupHandler(PrinterSetupHandler handler);
// Whether a help action has shown help for the window.
bool HelpShown(const Window& window);

}  // namespace tsl::window::win32
