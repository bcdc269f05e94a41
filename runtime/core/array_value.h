// Array values: a value object over the elements of one dimension of a dimensioned
// variable, made by wrapping the value of a single element. Portable.
//
// An array of a multi-dimensional variable wraps an array of the next dimension, so that
// element access goes one dimension at a time (the first index selects along the first
// dimension). Used by one thread at a time, like the variable it wraps.
#pragma once

#include <cstdint>

#include "runtime/core/typed_value.h"

namespace tsl::core {

// Wraps `element` (the value of the first element, at the array's start; the array takes
// it over) as an array of `count` elements `stride` bytes apart. Null when count or stride
// is 0 or `element` is null (which is then released).
//
// The array as a whole reads as the text of all its bytes (type ARRAY, text kind) and
// hashes, saves and copies them all. Assigning to it (SetLong, SetReal, Assign, TakeText,
// TakeDecimal) assigns the value to every element; Clear clears every element.
// ElementAt(i), 1 <= i <= count, moves the wrapped element to element i and returns it:
// the object stays owned by the array and moves again with the next ElementAt. Index 0
// is the first element; other indexes are typing error 8 and give null.
Value* MakeArrayValue(Value* element, uint32_t count, uint32_t stride);

}  // namespace tsl::core
