// Icon images and the icon loader (Win32).
#include "runtime/images/win32/icon_image.h"

#include <cstdlib>
#include <string>

#include "runtime/images/image_source.h"
#include "runtime/images/win32/gdi_surface.h"

#include <shellapi.h>

namespace tsl::images::win32 {
namespace {

// The format version CreateIconFromResourceEx expects, used for both resource icons and icon-file
// entries.
constexpr DWORD kIconResourceVersion = 0x00030000;

bool HasExtension(std::string_view name, const char* ext) {
  std::string key = ExtensionKey(name);
  // Compares the key ExtensionKey gives for the name with ext, ignoring case.
  return _stricmp(key.c_str(), ext) == 0;
}

// The size the caller asks for: the system's default or small size, or the control's.
IconSize RequestedSize(const LoadRequest& r) {
  // The default-size flag wins over the small-size flag; {0, 0} means no size, which the loaders
  // read as the system's standard icon size or, in IconOfFile, a plain ExtractIconA.
  if (r.flags & kDefaultIconSize) return {GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  if (r.flags & kSmallIconSize) return {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)};
  IconSize s;
  if (r.context && r.context->PreferredIconSize(s.width, s.height)) return s;
  return {0, 0};
}

HICON IconFromGroup(HMODULE module, LPCSTR group, IconSize requested) {
  HRSRC info = FindResourceA(module, group, reinterpret_cast<LPCSTR>(RT_GROUP_ICON));
  HGLOBAL handle = info ? LoadResource(module, info) : nullptr;
  auto* bytes = static_cast<const std::uint8_t*>(handle ? LockResource(handle) : nullptr);
  if (!bytes) return nullptr;
  std::optional<IconDirectory> dir = ParseIconDirectory(bytes, SizeofResource(module, info), true);
  if (!dir) return nullptr;
  // LookupIconIdFromDirectoryEx picks the RT_ICON id in the group that best fits the chosen size;
  // a zero id or any failed resource step gives null.
  IconSize size = requested.width > 0 ? ChooseIconSize(*dir, requested)
                                      : IconSize{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  int id = LookupIconIdFromDirectoryEx(const_cast<PBYTE>(bytes), TRUE, size.width, size.height, LR_DEFAULTCOLOR);
  HRSRC icon_info = id ? FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_ICON)) : nullptr;
  HGLOBAL icon_handle = icon_info ? LoadResource(module, icon_info) : nullptr;
  auto* icon_bytes = static_cast<PBYTE>(icon_handle ? LockResource(icon_handle) : nullptr);
  if (!icon_bytes) return nullptr;
  return CreateIconFromResourceEx(icon_bytes, SizeofResource(module, icon_info), TRUE, kIconResourceVersion,
                                  size.width, size.height, LR_DEFAULTCOLOR);
}

struct GroupSearch {
  int wanted = 0;
  int seen = 0;
  std::string name;
  bool found = false;
};

BOOL CALLBACK NextGroup(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
  auto* s = reinterpret_cast<GroupSearch*>(param);
  // Groups are counted in enumeration order; with wanted 2 the first two are skipped and the third
  // is taken.
  if (s->seen++ != s->wanted) return TRUE;
  // A numeric id becomes "#n", the string form FindResourceA accepts for integer names.
  s->name = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name);
  s->found = true;
  return FALSE;
}

// The (index + 1)-th icon group of a module, at the size.
HICON IconGroupByIndex(HMODULE module, int index, IconSize size) {
  GroupSearch search;
  search.wanted = index;
  EnumResourceNamesA(module, reinterpret_cast<LPCSTR>(RT_GROUP_ICON), NextGroup, reinterpret_cast<LONG_PTR>(&search));
  if (!search.found) return nullptr;
  return IconFromGroup(module, search.name.c_str(), size);
}

// Icon number k of an executable, library or icon file; a negative k is the resource
// identifier -k. The icon is copied so that the library can be closed.
HICON IconOfFile(const std::string& file, int k, IconSize size) {
  // Without a size the system extracts icon k at its standard size.
  if (size.width <= 0) return ExtractIconA(GetModuleHandleA(nullptr), file.c_str(), k);
  if (k >= 0) {
    // Passing -1 makes ExtractIconExA return the file's icon count, so k of 5 in a file with 5
    // icons gives null.
    UINT count = ExtractIconExA(file.c_str(), -1, nullptr, nullptr, 0);
    if (static_cast<UINT>(k) >= count) return nullptr;
  }
  HMODULE library = LoadLibraryExA(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  // Files that cannot be mapped as a data library go to ExtractIconA instead.
  if (!library) return ExtractIconA(GetModuleHandleA(nullptr), file.c_str(), k);
  HICON loaded = k < 0 ? IconFromGroup(library, MAKEINTRESOURCEA(-k), size) : IconGroupByIndex(library, k, size);
  HICON copy = loaded ? CopyIcon(loaded) : nullptr;
  if (loaded) DestroyIcon(loaded);
  FreeLibrary(library);
  return copy;
}

// An icon or cursor file, at the entry the size rules choose.
HICON IconOfIconFile(const std::string& file, IconSize requested) {
  ImageBytes bytes;
  std::uint32_t time = 0;
  if (!CurrentImageSource().ReadFile(file, bytes, time)) return nullptr;
  std::optional<IconDirectory> dir = ParseIconDirectory(bytes.data, bytes.size, false);
  if (!dir) {
    // Animated cursors and other forms the system reads itself.
    return static_cast<HICON>(LoadImageA(nullptr, file.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  }
  IconSize size = requested.width > 0 ? ChooseIconSize(*dir, requested)
                                      : IconSize{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
  int entry = FindIconEntry(*dir, size);
  if (entry < 0) entry = 0;
  const IconDirEntry& e = dir->entries[static_cast<std::size_t>(entry)];
  // Cursor files are loaded by the system from the file at the chosen size; the parsed entry
  // serves icons only.
  if (dir->cursor)
    return static_cast<HICON>(LoadImageA(nullptr, file.c_str(), IMAGE_CURSOR, size.width, size.height, LR_LOADFROMFILE));
  // The entry's offset and byte count locate its image data inside the file bytes.
  return CreateIconFromResourceEx(const_cast<PBYTE>(bytes.data + e.offset), e.bytes, TRUE, kIconResourceVersion,
                                  size.width, size.height, LR_DEFAULTCOLOR);
}

// Splits "FILE[k]" into the file and k; false without a number in brackets at the end.
bool SplitIndex(std::string_view name, std::string& file, int& k) {
  // For "shell32.dll [3]" file is "shell32.dll" and k is 3; "x[]" and "x[3a]" fail, and
  // "app.exe[-101]" gives k of -101.
  if (name.empty() || name.back() != ']') return false;
  std::size_t open = name.rfind('[');
  if (open == std::string_view::npos) return false;
  std::string number(name.substr(open + 1, name.size() - open - 2));
  char* end = nullptr;
  long v = std::strtol(number.c_str(), &end, 10);
  if (number.empty() || *end) return false;
  file.assign(name.substr(0, open));
  while (!file.empty() && file.back() == ' ') file.pop_back();
  k = static_cast<int>(v);
  return true;
}

HICON LoadNamedIcon(const LoadRequest& r, std::string_view name, IconSize size) {
  std::string file;
  int k = 0;
  if (SplitIndex(name, file, k)) return IconOfFile(file, k, size);
  // Unless files come first, the named group is tried in the request's module, with
  // kResourcesFirst meaning the program's module; a miss falls through to files.
  if (r.module != kFilesFirst) {
    ModuleId module = r.module == kResourcesFirst ? CurrentImageSource().ProgramModule() : r.module;
    if (HICON icon = IconFromGroup(reinterpret_cast<HMODULE>(module), ResourceName(name).c_str(), size))
      return icon;
  }
  // Executables and libraries give their first icon; any other name is read as an icon or cursor
  // file.
  if (HasExtension(name, ".EXE") || HasExtension(name, ".DLL")) return IconOfFile(std::string(name), 0, size);
  return IconOfIconFile(std::string(name), size);
}

}  // namespace

HICON LoadStockIcon(int resource, IconSize requested) {
  // Without a requested size, LR_DEFAULTSIZE loads at the system metric size; LR_SHARED leaves the
  // handle owned by the system.
  IconSize s = requested.width > 0 ? ChooseStockIconSize(requested) : IconSize{0, 0};
  return static_cast<HICON>(LoadImageA(nullptr, MAKEINTRESOURCEA(resource), IMAGE_ICON, s.width, s.height,
                                       LR_SHARED | (s.width ? 0 : LR_DEFAULTSIZE)));
}

IconImage::IconImage(HICON icon, bool shared, std::function<HICON(IconSize)> reload)
    : m_icon(icon), m_shared(shared), m_reload(std::move(reload)) {
  // The image's size comes from the handle, so a null icon leaves it unset.
  TakeSize();
}

IconImage::~IconImage() {
  // Shared handles belong to the system and are not destroyed.
  if (m_icon && !m_shared) DestroyIcon(m_icon);
}

// The size of an icon: its colour bitmap, or half the height of a monochrome icon's mask.
void IconImage::TakeSize() {
  ICONINFO info{};
  // GetIconInfo makes copies of the icon's bitmaps, which are deleted at the end.
  if (!m_icon || !GetIconInfo(m_icon, &info)) return;
  BITMAP bm{};
  if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bm, &bm)) {
    SetSize(bm.bmWidth, bm.bmHeight);
  } else if (info.hbmMask && GetObjectA(info.hbmMask, sizeof bm, &bm)) {
    // A monochrome mask stacks AND and XOR halves, so a 32 x 64 mask gives a 32 x 32 icon.
    SetSize(bm.bmWidth, bm.bmHeight / 2);
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
}

void IconImage::Resize(int width, int height) {
  // Without a reload function, or at the current size, the icon is kept; a failed reload keeps the
  // old one too.
  if (!m_reload || (width == this->width() && height == this->height())) return;
  HICON icon = m_reload({width, height});
  if (!icon) return;
  if (m_icon && !m_shared) DestroyIcon(m_icon);
  m_icon = icon;
  m_shared = false;
  TakeSize();
}

void IconImage::Draw(DrawSurface& surface, const Rect& dst) {
  auto* gdi = dynamic_cast<GdiSurface*>(&surface);
  if (!gdi || !m_icon || is_empty()) return;
  // Only GDI surfaces draw; the icon is drawn at its own size at dst's top left, not stretched to
  // dst.
  DrawIconEx(gdi->dc(), dst.left, dst.top, m_icon, width(), height(), 0, nullptr, DI_NORMAL);
}

Image* CreateIconByName(const LoadRequest& r) {
  std::string_view name = r.name;
  bool empty = false;
  // The empty flag filled by ExtensionKey gives an image without an icon, marked kEmptyImage.
  ExtensionKey(name, &empty);
  IconImage* image = nullptr;
  const IconSize size = RequestedSize(r);
  if (empty) {
    image = new IconImage(nullptr, true, {});
  } else if (name.size() >= 4 && static_cast<unsigned char>(name[0]) == 255 && static_cast<unsigned char>(name[1]) < 3) {
    const int n = static_cast<unsigned char>(name[2]) | (static_cast<unsigned char>(name[3]) << 8);
    if (static_cast<unsigned char>(name[1]) == 2) {
      // Icon n - 1 of the program's own module.
      HMODULE own = reinterpret_cast<HMODULE>(CurrentImageSource().ProgramModule());
      // Each reload rereads the group at the new size; the handle is owned and destroyed with the
      // image.
      auto reload = [own, n](IconSize s) { return IconGroupByIndex(own, n - 1, s); };
      if (HICON icon = reload(size)) image = new IconImage(icon, false, reload);
    } else {
      // The number is the system icon's resource number (32512 application, 32515
      // exclamation, 32516 information, ...), as the error manager writes it.
      auto reload = [n](IconSize s) { return LoadStockIcon(n, s); };
      // Stock icons are system-owned, so the image is marked shared.
      if (HICON icon = reload(size)) image = new IconImage(icon, true, reload);
    }
  } else {
    // An "!ICON:" prefix, in any case, is removed before loading.
    if (name.size() >= 6 && _strnicmp(name.data(), "!ICON:", 6) == 0) name.remove_prefix(6);
    std::string held(name);
    LoadRequest copy = r;
    // The lambda holds copies of the request and name, as Resize may call it after r is gone.
    auto reload = [copy, held](IconSize s) { return LoadNamedIcon(copy, held, s); };
    if (HICON icon = reload(size)) image = new IconImage(icon, false, reload);
  }
  if (!image) return nullptr;
  image->set_image_flags(r.flags | (empty ? kEmptyImage : 0));
  image->set_source(std::string(r.name), 0, 0);
  return image;
}

HICON LoadOwnedIcon(std::string_view name, std::uint16_t flags) {
  if (name.empty()) return nullptr;
  // Program resources are searched before files.
  Image* image = LoadImageByName(nullptr, kResourcesFirst, name, nullptr, flags);
  if (!image) return nullptr;
  HICON icon = nullptr;
  // Only icon images yield a handle; it is copied so it survives releasing the image.
  if (auto* i = dynamic_cast<IconImage*>(image); i && i->icon()) icon = CopyIcon(i->icon());
  image->Release();
  return icon;
}

}  // namespace tsl::images::win32
