// The one place the image layer posts errors (portable). Decoders answer "no image" for
// bad bytes without posting; only conditions such as memory exhaustion are posted.
#pragma once

namespace tsl::images {

enum class ImageError : int {
  kInsufficientMemory = 8,  // "Insufficient Memory"
};

// Posts the error into the calling thread's error record.
void PostImageError(ImageError error);

// The last error this thread posted through PostImageError, 0 when none; ClearImageError
// resets it. Used by tests and by callers that check after a load.
int LastImageError();
void ClearImageError();

}  // namespace tsl::images
