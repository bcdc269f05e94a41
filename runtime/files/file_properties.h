// File properties (portable): what GET_PROPERTY and SET_PROPERTY answer and change at the
// file, field, memo and key levels, and the driver change through properties.
#pragma once

#include <cstdint>

#include "runtime/files/driver_frame.h"
#include "runtime/files/file_block.h"

namespace tsl::files {

struct DriverDescriptor;

// Runs a property operation (71, 72, 85, 86, 109 to 112). The property number is the text
// popped last-pushed-first: for a get strings[0]; for a set strings[0] is the value and
// strings[1] the number. Answers the error code; string answers go to args.answer.
int32_t FileProperty(DriverOps& ops, DriverInstance& instance, FileBlock& block, Opcode op,
                     CallArgs& args, const DriverDescriptor& descriptor);

// The key-reference property (31851) for key n (from 1): on the first use for a block,
// key blocks are made for all its keys and replace the block's `keys` array; answers the
// one of key n, null when there is no key n.
KeyBlock* KeyReference(FileBlock& block, int64_t n);
// Releases the key blocks that KeyReference made for this block and puts the declared
// array back (CLEANUP).
void ReleaseKeyReferences(FileBlock& block);

}  // namespace tsl::files
