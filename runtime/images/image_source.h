// Where the bytes of named images come from (portable seam): the resources of a module
// and files. The Win32 build reads resources of type IMAGE and files with the system's
// file routines; the host build reads files only. Tests may install their own source.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/images/image.h"

namespace tsl::images {

class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // The program's own module (what kResourcesFirst stands for).
  virtual ModuleId ProgramModule() const = 0;
  // Finds a resource of type "IMAGE" (or, for icons, the loaders' own types) by name.
  virtual bool FindImageResource(ModuleId module, const std::string& name, ImageBytes& out) = 0;
  // Reads a whole file of at most kMaxImageFileBytes, with its packed date and time (the
  // date in the high 16 bits, the time in the low 16 bits). False when it cannot be read.
  virtual bool ReadFile(const std::string& name, ImageBytes& out, std::uint32_t& file_time) = 0;
};

// The source the loaders use: the one installed with SetImageSource, else the build's
// default. Installing is not synchronised: do it before loading starts (tests do).
ImageSource& CurrentImageSource();
// Null restores the default; returns the source installed before.
ImageSource* SetImageSource(ImageSource* source);

// The build's default source (defined by the host or the Win32 side).
ImageSource& DefaultImageSource();

// Reads a file with the C library, size-capped; shared by the host source and tools.
bool ReadWholeFile(const std::string& name, ImageBytes& out, std::uint32_t* file_time);

// Packs a broken-down local time as the system's 32-bit date and time.
std::uint32_t PackFileTime(int year, int month, int day, int hour, int minute, int second);

}  // namespace tsl::images
