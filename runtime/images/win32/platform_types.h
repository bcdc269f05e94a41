// The Win32 image types: icons, the system image list and metafiles (Win32).
#pragma once

#include "runtime/images/decoders.h"
#include "runtime/images/image_registry.h"

namespace tsl::images::win32 {

Decoded DecodeEmf(const ImageBytes& bytes, const DecodeRequest& request);
Decoded DecodeWmf(const ImageBytes& bytes, const DecodeRequest& request);
ByNameCreator EnhancedMetafileCreator();
ByNameCreator MetafileCreator();
ByNameCreator SystemImageCreator();

}  // namespace tsl::images::win32
