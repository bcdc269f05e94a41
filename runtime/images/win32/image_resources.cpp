// The Win32 image source (Win32): resources of type IMAGE and files read with the
// system's file routines, with their packed date and time.
#include "runtime/images/image_limits.h"
#include "runtime/images/image_source.h"

#include <memory>
#include <new>
#include <vector>

#include "runtime/core/win32/windows_api.h"

namespace tsl::images {
namespace {

// Holds no state, so the one static instance that DefaultImageSource returns serves every caller.
class Win32ImageSource final : public ImageSource {
 public:
  ModuleId ProgramModule() const override {
    // The executable's own module handle, carried as a ModuleId; FindImageResource casts it back
    // to an HMODULE.
    return reinterpret_cast<ModuleId>(GetModuleHandleA(nullptr));
  }

  // Resource data stays mapped while the module is loaded, so the bytes need no owner.
  bool FindImageResource(ModuleId module, const std::string& name, ImageBytes& out) override {
    HMODULE m = reinterpret_cast<HMODULE>(module);
    // Looks up a resource of the custom type "IMAGE" by name; a missing name gives false.
    HRSRC info = FindResourceA(m, name.c_str(), "IMAGE");
    if (!info) return false;
    HGLOBAL handle = LoadResource(m, info);
    DWORD size = SizeofResource(m, info);
    const void* bytes = handle ? LockResource(handle) : nullptr;
    // A resource that cannot be locked, or has zero size, counts as absent.
    if (!bytes || size == 0) return false;
    out.data = static_cast<const std::uint8_t*>(bytes);
    out.size = size;
    // No owner: the bytes point into the module's mapped resource data, not into a block this
    // source allocated.
    out.owner.reset();
    return true;
  }

  bool ReadFile(const std::string& name, ImageBytes& out, std::uint32_t& file_time) override {
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Closes the file handle on every return path, including the returns inside the try block.
    std::unique_ptr<void, decltype(&CloseHandle)> closer(file, CloseHandle);
    LARGE_INTEGER size;
    // The size is checked before anything is allocated: negative sizes and sizes above
    // kMaxImageFileBytes are refused.
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 ||
        static_cast<std::uint64_t>(size.QuadPart) > kMaxImageFileBytes)
      return false;
    try {
      auto block = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(size.QuadPart));
      std::size_t done = 0;
      while (done < block->size()) {
        DWORD got = 0;
        // Each ReadFile call asks for at most 1 << 30 bytes, because its count is a DWORD; larger
        // files take several passes of the loop.
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(block->size() - done, 1u << 30));
        // A read that returns 0 bytes before the block is full means the file ended early, and the
        // partial data is dropped.
        if (!::ReadFile(file, block->data() + done, want, &got, nullptr) || got == 0) return false;
        done += got;
      }
      FILETIME written, local;
      WORD date = 0, time = 0;
      // If the time cannot be read or converted, date and time stay 0, so file_time is 0.
      if (GetFileTime(file, nullptr, nullptr, &written) && FileTimeToLocalFileTime(&written, &local))
        FileTimeToDosDateTime(&local, &date, &time);
      // The DOS date goes in the high 16 bits and the DOS time in the low 16; for example, date
      // 0x5A21 and time 0x6000 give 0x5A216000.
      file_time = (static_cast<std::uint32_t>(date) << 16) | time;
      out.data = block->data();
      out.size = block->size();
      // The shared vector owns the bytes, so out.data stays valid for as long as out.owner is
      // held.
      out.owner = block;
      return true;
    } catch (const std::bad_alloc&) {
      // An allocation failure for a large file reads as a failed read.
      return false;
    }
  }
};

}  // namespace

// A function-local static: it is built on the first call, and that initialisation is thread-safe.
ImageSource& DefaultImageSource() {
  static Win32ImageSource source;
  return source;
}

}  // namespace tsl::images
