// Writes a compiled window description back in the source format. Portable.
// Compiling the text again gives the same bytes for any description the compiler made.
#pragma once

#include "runtime/window/description.h"
#include "runtime/window/description_tree.h"

#include <string>

namespace tsl::wdc {

// The source of the whole description; false (and a reason) when a window does not decode.
bool WriteSource(const window::Description& description, std::string& out, std::string& error);

// One field of a record in source form ("at 55 17 122 10"); empty when the field holds its
// default (zero, no reference, position not given). Shared with the dumper's tree view.
std::string FieldSource(const window::Description& description, std::uint32_t record,
                        const window::FieldLayout& field);
// The names of the flags set in a value, with any bits without a name as a hex number.
std::string FlagText(window::FlagSet set, std::uint32_t value);

}  // namespace tsl::wdc
