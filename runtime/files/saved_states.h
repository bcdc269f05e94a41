// Saved file states (GETSTATE, RESTORESTATE, FREESTATE) and the re-synchronisation of a
// restored position (portable). Handles are numbers checked against a registry, so a stale
// or foreign handle is an error, never a dangling reference.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/files/driver_frame.h"

namespace tsl::files {

// GETSTATE: answers the handle of a new saved state (never 0).
int32_t GetState(DriverOps& ops, DriverInstance& instance, FileBlock& block, bool save_blobs);
// RESTORESTATE: answers the error code (78 for an unknown handle, 47 for another file's).
int32_t RestoreState(DriverOps& ops, DriverInstance& instance, FileBlock& block, int32_t handle,
                     bool restore_buffer);
// FREESTATE: answers 0, or 78 for an unknown handle or another file's (which stays).
int32_t FreeState(const FileBlock& block, int32_t handle);

// The POSITIONfile answer of the instance now (the empty string without a record).
std::string PositionText(DriverOps& ops, DriverInstance& instance, FileBlock& block);
// Before NEXT, PREVIOUS or SKIP: moves to a position left by a restored state.
int32_t Resynchronise(DriverOps& ops, DriverInstance& instance, FileBlock& block, Opcode op);

}  // namespace tsl::files
