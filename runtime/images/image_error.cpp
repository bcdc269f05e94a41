// Error posting of the image layer (portable).
#include "runtime/images/image_error.h"

namespace tsl::images {
namespace {
thread_local int t_last_error = 0;
}  // namespace

// TODO: post into the thread's runtime error record once the core error record is
// available to this library; until then the error is kept per thread here.
void PostImageError(ImageError error) { t_last_error = static_cast<int>(error); }

int LastImageError() { return t_last_error; }
void ClearImageError() { t_last_error = 0; }

}  // namespace tsl::images
