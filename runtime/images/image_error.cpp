// Error posting of the image layer: into the runtime's per-thread error record (portable).
#include "runtime/images/image_error.h"

#include "runtime/core/error_record.h"

namespace tsl::images {

void PostImageError(ImageError error) { core::PostError(error); }

int LastImageError() { return core::GetErrorCode(); }
void ClearImageError() { core::ClearError(); }

}  // namespace tsl::images
