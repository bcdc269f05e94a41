// Icon images (Win32): icons and cursors from files, executables and libraries, the
// program's resources and the system's stock icons, loaded at the chosen size.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "runtime/core/win32/windows_api.h"
#include "runtime/images/icon_size.h"
#include "runtime/images/image.h"
#include "runtime/images/image_registry.h"

namespace tsl::images::win32 {

class IconImage final : public Image {
 public:
  // Takes ownership of the icon unless it is shared (stock icons). `reload` makes the icon
  // again at another size, for Resize; it may be empty.
  IconImage(HICON icon, bool shared, std::function<HICON(IconSize)> reload);

  HICON icon() const { return m_icon; }
  const char* Extension() const override { return ".ico"; }
  DrawKind Kind() const override { return DrawKind::kIcon; }
  bool Describe(DrawingDescriptor& d) override {
    if (!m_icon) return false;
    d.kind = DrawKind::kIcon;
    d.handle = reinterpret_cast<std::uintptr_t>(m_icon);
    return true;
  }
  bool CanResize() const override { return static_cast<bool>(m_reload); }
  void Resize(int width, int height) override;
  void Draw(DrawSurface& surface, const Rect& dst) override;

 protected:
  ~IconImage() override;

 private:
  void TakeSize();
  HICON m_icon;
  bool m_shared;
  std::function<HICON(IconSize)> m_reload;
};

// The by-name creator of the ".EXE", ".DLL", ".ICO", ".CUR" and ".ANI" types.
Image* CreateIconByName(const LoadRequest& request);
// The system's icon of a stock resource number (IDI_*) at a requested size (0: default).
HICON LoadStockIcon(int resource, IconSize requested);

// An icon of the caller's own by the names windows and controls give their icons (the
// program's resources first, then files and libraries): a copy the caller destroys, or
// nullptr when the name is empty or does not name an icon. `flags` are the image_flags
// the name is loaded with.
HICON LoadOwnedIcon(std::string_view name, std::uint16_t flags);

}  // namespace tsl::images::win32
