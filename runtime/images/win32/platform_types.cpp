// The Win32 side of the image registry (Win32).
#include "runtime/images/win32/platform_types.h"

#include "runtime/images/gif_image.h"
#include "runtime/images/win32/icon_image.h"
#include "runtime/images/win32/platform_timer.h"

namespace tsl::images {

// Built once on the first call and returned by reference; the entries follow the order of
// PlatformImageTypes' members.
const PlatformImageTypes& GetPlatformImageTypes() {
  static const PlatformImageTypes types{
      win32::CreateIconByName,
      win32::SystemImageCreator(),
      win32::EnhancedMetafileCreator(),
      win32::MetafileCreator(),
      win32::DecodeEmf,
      win32::DecodeWmf,
      win32::MakeWindowTimer,
  };
  return types;
}

}  // namespace tsl::images
