// Entries of the system's image list as images (Win32): "!IMAGE:" and a number, or the
// coded references 255, 3 (small list) and 255, 4 (large list).
#include <cstdlib>
#include <string>

#include "runtime/images/image_registry.h"
#include "runtime/images/win32/gdi_surface.h"
#include "runtime/images/win32/platform_types.h"

#include <commctrl.h>
#include <shellapi.h>

namespace tsl::images::win32 {
namespace {

class SystemImage final : public Image {
 public:
  // The size comes from the system's small or large icon metrics, not from the list entry itself.
  SystemImage(HIMAGELIST list, int index, bool small) : m_list(list), m_index(index) {
    SetSize(GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON), GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON));
  }
  const char* Extension() const override { return ".i$$"; }
  DrawKind Kind() const override { return DrawKind::kIcon; }
  // ImageList_GetIcon makes a new icon, which is why Describe marks its descriptor as owned.
  HICON CopyAsIcon() const { return ImageList_GetIcon(m_list, m_index, ILD_NORMAL); }
  bool Describe(DrawingDescriptor& d) override {
    HICON icon = CopyAsIcon();
    if (!icon) return false;
    d.kind = DrawKind::kIcon;
    d.handle = reinterpret_cast<std::uintptr_t>(icon);
    d.owned = true;
    return true;
  }
  void Draw(DrawSurface& surface, const Rect& dst) override {
    auto* gdi = dynamic_cast<GdiSurface*>(&surface);
    if (!gdi || is_empty()) return;
    // Only dst's top-left corner is used; the entry draws at the list's size, through its mask.
    ImageList_Draw(m_list, m_index, gdi->dc(), dst.left, dst.top, ILD_TRANSPARENT);
  }

 protected:
  ~SystemImage() override = default;  // the system's list is shared

 private:
  HIMAGELIST m_list;
  int m_index;
};

Image* CreateSystemImage(const LoadRequest& r) {
  std::string_view name = r.name;
  int number = 0;
  bool small = false;
  // The coded form is byte 255, a list code, then a little-endian 16-bit number; for example, 255,
  // 3, 0x10, 0x01 gives entry 272 of the small list.
  if (name.size() >= 2 && static_cast<unsigned char>(name[0]) == 255) {
    if (name.size() < 4) return nullptr;
    number = static_cast<unsigned char>(name[2]) | (static_cast<unsigned char>(name[3]) << 8);
    // Any list code other than 3 selects the large list.
    small = static_cast<unsigned char>(name[1]) == 3;
  } else {
    // A negative number selects the small list; for example, "!IMAGE:-5" gives entry 5 of the
    // small list.
    std::string text(name.substr(7));  // after "!IMAGE:"
    number = std::atoi(text.c_str());
    small = number < 0;
    number = std::abs(number);
  }
  // Entry 0, and text that does not parse as a number, give null.
  if (number == 0) return nullptr;
  SHFILEINFOA info{};
  UINT flags = SHGFI_SYSICONINDEX | (small ? SHGFI_SMALLICON : SHGFI_LARGEICON);
  // With SHGFI_SYSICONINDEX, SHGetFileInfoA returns the system image list for the chosen icon
  // size.
  auto list = reinterpret_cast<HIMAGELIST>(SHGetFileInfoA("C:\\", 0, &info, sizeof info, flags));
  // Numbers at or beyond the list's image count are refused.
  if (!list || number >= ImageList_GetImageCount(list)) return nullptr;
  Image* image = new SystemImage(list, number, small);
  image->set_image_flags(r.flags);
  image->set_source(std::string(r.name), 0, 0);
  return image;
}

}  // namespace

ByNameCreator SystemImageCreator() { return CreateSystemImage; }

}  // namespace tsl::images::win32
