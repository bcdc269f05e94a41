// The one place the image layer posts errors (portable). Decoders answer "no image" for
// bad bytes without posting; only conditions such as memory exhaustion are posted.
#pragma once

#include "runtime/core/error_codes.h"

namespace tsl::images {

// The runtime's error numbers; the image layer posts kInsufficientMemory (8).
using ImageError = core::ErrorCode;

// Posts the error into the calling thread's error record.
void PostImageError(ImageError error);

// The thread's current error number (0 when none) and its reset; for callers that check
// after a load.
int LastImageError();
void ClearImageError();

}  // namespace tsl::images
