// Menu commands on native windows: standard actions, the routing of WM_COMMAND in the
// frame and in windows, a highlighted item's message in the status bar, and access to the
// run-time state of a window's menu items. Win32.
#pragma once

#include "runtime/core/win32/windows_api.h"
#include "runtime/window/menu_items.h"

#include <cstdint>

namespace tsl::window::win32 {

class Window;

// The window property that marks a native window as a control of the engine.
inline constexpr char kControlProperty[] = "tsl_pfield";

// Carries out standard action `number` for `window` (any thread). False: the number is
// not a standard action. MDI actions go to the MDI client, clipboard actions to the focus
// window when it is an engine control, 15 closes `window` (without waiting when it belongs
// to another thread); help and printer set-up go to the handlers below.
bool DoStandardAction(Window& window, std::int32_t number);

// Help (actions 5 to 8) belongs to a subsystem of its own; until one installs a handler
// these actions show nothing, leave the help_shown mark unset and count as carried out. A
// help handler answers whether help was shown (the mark is then set). Printer set-up (16)
// calls the program's PrinterDialogHook when set, else the handler a printing layer
// installs, else shows the default printer's set-up dialog (nothing without a printer).
using HelpActionHandler = bool (*)(Window& window, std::int32_t number);
HelpActionHandler SetHelpActionHandler(HelpActionHandler handler);
using PrinterSetupHandler = void (*)(Window& window);
PrinterSetupHandler SetPrinterSetupHandler(PrinterSetupHandler handler);

// The popup owner: a control that opens a popup menu (command identifiers 0x8001 to
// 0x9FFF) names itself here; the window's routing hands those commands to it as
// QUERY_COMMAND while it is one of the window's controls. Null clears it.
class ControlObject;
void SetPopupOwner(Window& window, ControlObject* control);

// The run-time state of w's menu items; null without a menu bar.
MenuState* MenuStateOf(Window& w);
MenuItem* FindMenuItem(Window& w, std::int32_t feq);

// The window procedure's part: WM_COMMAND routing, the highlighted item's message in the
// first status-bar section (restored when the menu closes), EVENT:Selected for IMM items,
// and the frame's redraw request. True when `result` is the answer.
bool HandleMenuMessage(Window* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);

// The loop's pre-translation of a key pressed in `w`: an item's KEY chooses the item (a
// hidden or disabled item's key does nothing); in an MDI child the frame's items count
// too and their commands reach the frame, in the frame the merged child's reach the child.
// True when the key was used. Installed as the event loop's window pre-translation step.
bool TranslateMenuKey(Window& w, const MSG& m);
void InstallMenuKeys();

// Alt, F10 and Alt+letter in an MDI child whose thread is not the frame's: the frame's
// menu is asked for by a posted message, never started inside a message sent across the
// threads. Called by the loop after the child's own keys and mnemonics had their turn;
// true when the message was used.
bool StartFrameMenuFromChild(Window& w, const MSG& m);
// While the frame's menu is asked for or open, the key messages of the thread that asked
// (or of the active child's thread) go on to the frame, whose menu loop reads them; their
// characters are dropped (the menu loop makes its own). True when the message was used.
// Part of TranslateMenuKey.
bool PassKeyToFrameMenu(const MSG& m);

// The frame's thread: the frame's bar shows the active MDI child's entries (after the
// frame's, around First and Last), and loses a child's when another becomes active or it
// closes. A child asks with QUERY_MERGE; a closing child sends it synchronously before its
// menus go.
inline constexpr UINT kQueryMerge = 45096;
void MergeActiveChildMenu(Window& frame);
void UnmergeChildMenu(Window& frame, Window& child);
// The child whose entries the frame's bar shows, or null.
Window* MergedChild();
// A closing MDI child: takes its entries out of the frame's bar first (any thread).
void ForgetChildMenu(Window& child);

}  // namespace tsl::window::win32
