// Running the program main and leaving the process: RunMain, the exit and halt paths,
// HALT, exit procedures and the runtime hooks they call. Win32.
#pragma once

#include <cstdint>

#include "runtime/core/exit_path.h"
#include "runtime/core/module_table.h"
#include "runtime/core/win32/thread_record.h"

namespace tsl::core::win32 {

// The entry point's whole body: resets the FPU, RuntimeInit for the program module,
// RunMain(program_main) when that succeeded, and ExitWithCode with RunMain's result (0
// when initialisation failed). Never returns.
[[noreturn]] void RunProgram(ModuleDescriptor* program_module, ThreadProcedure program_main);

// Runs the procedure as the main thread's main procedure inside a guard frame, ends the
// main thread (its windows closed, started threads released, every other thread
// awaited) and returns the process exit code.
std::int32_t RunMain(ThreadProcedure procedure);

// The exit path; returns only when another exit is already in progress.
void ExitWithCode(std::int32_t code);
// The halt path: exit procedures only. Returns only when another thread's halt is in
// progress; on the thread running a halt's final stage it ends the process with `code`.
void HaltPath(std::int32_t code);
// The HALT built-in: the message, when given, is the top entry of the string stack;
// exactly one entry is taken off the string stack either way.
void HALT(std::int32_t code, bool message_given);

// True when the table is full (33 entries) and nothing was added.
bool RegisterExitProcedure(ExitProcedure procedure);
void UnregisterExitProcedure(ExitProcedure procedure);

// The exit code the process will end with.
std::int32_t CurrentExitCode();

// Hooks. HaltHook replaces HALT's message; the message dialog shows HALT's text (default
// MessageBoxA); the close-windows hook is how the window engine closes a thread's
// windows when the thread ends.
// Each returns the hook it replaces.
using HaltHook = void (*)(std::int32_t code);
HaltHook SetHaltHook(HaltHook hook);
using MessageDialog = void (*)(const char* text, const char* caption);
MessageDialog SetHaltMessageDialog(MessageDialog dialog);

// How long an exit requested from another thread waits for the main thread to take it
// over before the requesting thread runs the final stage itself.
inline constexpr DWORD kHandOverTimeoutMs = 2000;
// Posted to the main thread to make it carry out an exit request (wParam: the kind).
inline constexpr UINT kExitRequestMessage = 0xBF5E;

// Internal: the exit state of a newly created process record; joining the exit state of
// a record created by another module (the exit procedures registered here so far move
// to it); the guard frame's reaction to the exit request on the thread that received it
// (never returns).
void CreateExitState(ProcessRecord* p);
void JoinExitState(ProcessRecord* p);
[[noreturn]] void CarryOutExitRequest(ThreadRecord* t, ExitKind kind);

}  // namespace tsl::core::win32
