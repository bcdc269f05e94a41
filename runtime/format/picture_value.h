// Picture-formatted values: a value object over a text variable declared with a picture,
// whose contents are the value as the picture shows it. Portable.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/core/typed_value.h"

namespace tsl::format {

// The value of a text variable of `type` (STRING, CSTRING or PSTRING) and `size` bytes at
// `address`, shown through `picture`. Assigning to it (TakeText, SetLong, SetReal,
// TakeDecimal, Assign) stores the value formatted by the picture; reading it as text gives
// the stored text, reading it as a number deformats the stored text by the picture first.
// Null for other types. Used by one thread at a time, like the variable it wraps; the
// picture is compiled through the calling thread's picture cache.
core::Value* MakePictureValue(void* address, int type, uint32_t size, std::string_view picture);

}  // namespace tsl::format
