// The runtime entries of the file statements (portable): each takes its string arguments
// from the value stack, calls FileCall with its opcode and pushes a string answer.
#pragma once

#include <cstdint>

#include "runtime/files/file_block.h"
#include "runtime/files/opcodes.h"

namespace tsl::files {

// A statement: pops the opcode's strings, runs FileCall with the argument words, pushes
// the string answer of a string-answering operation, and answers the numeric result.
int32_t FileStatement(Opcode op, FileBlock& block, int64_t w0 = 0, int64_t w1 = 0,
                      int64_t w2 = 0);
// The same for key operations: the key block's file gets the operation.
int32_t KeyStatement(Opcode op, KeyBlock& key, int64_t w1 = 0, int64_t w2 = 0);

// DESTROY with the calling thread's number; the block's destroy hook runs afterwards.
void DestroyFile(FileBlock& block, int32_t thread_number);
// BUILDevent on a plausible file block only (tag 84, 32, 33 or 0, a driver, an instance).
void BuildEvent(FileBlock& block);
// COMMIT and ROLLBACK of the thread's current transaction.
void Commit();
void Rollback();

}  // namespace tsl::files
