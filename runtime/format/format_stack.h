// FORMAT and DEFORMAT on the value stack, and the hand-over of the locale's case and
// collation tables and message overrides to the runtime core. Portable.
//
// All stack functions act on the calling thread's stacks; misuse (an empty stack) is the
// core's fatal failure like any other stack operation.
#pragma once

#include <cstddef>
#include <string_view>

#include "runtime/format/picture.h"

namespace tsl::format {

struct LocaleData;

// Replaces the top string-stack entry by its text formatted under `picture`: exactly the
// picture's width, or the empty string for an invalid picture.
void FormatTop(std::string_view picture);
// Replaces the top entry by its text deformatted under `picture`; an empty text or an
// invalid picture gives the empty string.
void DeformatTop(std::string_view picture);
// The same without a picture: a string picture as wide as the text (at most 255).
void DeformatTopWithoutPicture();

// The built-ins: FORMAT(value, picture) pops the picture (at most 255 characters are
// used), then formats the entry below it, which the result replaces. DEFORMAT(text
// [, picture]) likewise, the picture popped first when there is one.
void FormatBuiltin();
void DeformatBuiltin(bool with_picture);

// Pops the top of the decimal stack and formats it into `out` (exactly `out_length`
// characters); returns out_length, or 0 with nothing popped when the stack is empty.
size_t FormatTopDecimal(const CompiledPicture& picture, char* out, size_t out_length);

// Installs the locale's case tables, collation and message overrides in the runtime
// core (string-stack Compare, Upper, Lower and the error texts). InitLocale calls it;
// `data` must stay alive for the process.
void InstallLocaleInCore(const LocaleData& data);

}  // namespace tsl::format
