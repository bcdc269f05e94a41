// PE resource directory reader. Portable.
#include "tools/wdc/pe_resources.h"

#include <cctype>

#include "runtime/core/ascii_case.h"

namespace tsl::wdc {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : m_b(bytes) {}
  // The check is written as n <= size - at after at <= size, so at + n is never computed and
  // cannot overflow.
  bool Has(std::uint64_t at, std::uint64_t n) const { return at <= m_b.size() && n <= m_b.size() - at; }
  // Reads little-endian. An out-of-range read yields 0 rather than failing, so callers check Has
  // wherever 0 would mislead.
  std::uint32_t U16(std::uint64_t at) const {
    return Has(at, 2) ? static_cast<std::uint32_t>(m_b[at] | (m_b[at + 1] << 8)) : 0;
  }
  std::uint32_t U32(std::uint64_t at) const {
    return Has(at, 4) ? static_cast<std::uint32_t>(m_b[at]) | (static_cast<std::uint32_t>(m_b[at + 1]) << 8) |
                            (static_cast<std::uint32_t>(m_b[at + 2]) << 16) |
                            (static_cast<std::uint32_t>(m_b[at + 3]) << 24)
                      : 0;
  }
  std::span<const std::uint8_t> Bytes() const { return m_b; }

 private:
  std::span<const std::uint8_t> m_b;
};

// Fields of a section header: the virtual address and size, then the file offset and size of its
// raw data.
struct Section {
  std::uint32_t rva, size, raw, raw_size;
};

// Caps the entries of one directory, which bounds what a malformed count can make the reader
// allocate.
constexpr int kMaxEntries = 4096;

}  // namespace

bool LooksLikePe(std::span<const std::uint8_t> file) {
  return file.size() >= 2 && file[0] == 'M' && file[1] == 'Z';
}

bool ReadPeResources(std::span<const std::uint8_t> file, std::string_view type,
                     std::vector<PeResource>& out, std::string& error) {
  const Reader r(file);
  // The word at 0x3c gives the PE header offset. Each error return sets error through the comma
  // expression, then returns false.
  if (!LooksLikePe(file) || !r.Has(0x3c, 4)) return error = "not a PE file", false;
  const std::uint64_t pe = r.U32(0x3c);
  if (!r.Has(pe, 24) || r.U32(pe) != 0x00004550u) return error = "no PE signature", false;
  // The section count and optional-header size come from the file header, and the optional header
  // starts 24 bytes into the PE header.
  const std::uint32_t sections = r.U16(pe + 6);
  const std::uint32_t optional_size = r.U16(pe + 20);
  const std::uint64_t opt = pe + 24;
  const std::uint32_t magic = r.U16(opt);
  std::uint64_t dirs;
  // 0x10b is PE32 and 0x20b is PE32+. Their data directories start 96 and 112 bytes into the
  // optional header, preceded by the directory count.
  if (magic == 0x10b) dirs = opt + 96;
  else if (magic == 0x20b) dirs = opt + 112;
  else return error = "unknown optional header", false;
  const std::uint32_t dir_count = r.U32(dirs - 4);
  // The resource directory is the third data directory, at 8 bytes per directory, so its RVA is at
  // dirs + 16 and its size at dirs + 20.
  if (dir_count < 3 || !r.Has(dirs + 16, 8)) return error = "no resource directory", false;
  const std::uint32_t res_rva = r.U32(dirs + 16);
  // A zero RVA means the file has no resources, which succeeds and leaves out unchanged.
  if (res_rva == 0) return true;  // no resources at all
  std::vector<Section> table;
  const std::uint64_t first = opt + optional_size;
  // At most 96 section headers are read, 40 bytes each, starting right after the optional header.
  for (std::uint32_t i = 0; i < sections && i < 96; ++i) {
    const std::uint64_t s = first + 40ull * i;
    if (!r.Has(s, 40)) return error = "section table truncated", false;
    table.push_back({r.U32(s + 12), r.U32(s + 8), r.U32(s + 20), r.U32(s + 16)});
  }
  // File offset of an RVA inside a section's raw data, or UINT64_MAX.
  auto to_file = [&](std::uint32_t rva, std::uint32_t n) -> std::uint64_t {
    for (const Section& s : table) {
      // Only the part present both in memory and in the file is mapped, the smaller of the virtual
      // and raw sizes. For example, RVA 0x2010 with n = 16, in a section at 0x2000 of extent 0x100
      // and raw offset 0x600, maps to file offset 0x610.
      const std::uint32_t extent = s.size > s.raw_size ? s.raw_size : s.size;
      if (rva >= s.rva && rva - s.rva < extent && n <= extent - (rva - s.rva)) {
        // The section's raw data may claim more than the file holds.
        const std::uint64_t at = static_cast<std::uint64_t>(s.raw) + (rva - s.rva);
        return r.Has(at, n) ? at : UINT64_MAX;
      }
    }
    return UINT64_MAX;
  };
  const std::uint64_t root = to_file(res_rva, 16);
  if (root == UINT64_MAX) return error = "resource directory outside the sections", false;
  const std::uint32_t res_size = r.U32(dirs + 20);
  // Offsets inside the resource tree are relative to its start.
  auto in_tree = [&](std::uint32_t off, std::uint32_t n) {
    // Each offset is checked against both the declared tree size and the file's length.
    return off <= res_size && n <= res_size - off && r.Has(root + off, n);
  };
  auto entry_name = [&](std::uint32_t id) -> std::string {
    // With the high bit clear, the ID is numeric and named "#" plus its decimal value. With it
    // set, the ID gives the offset of a length-prefixed UTF-16 name, whose characters above 0x7F
    // become '?'. An unreadable name gives "".
    if (!(id & 0x80000000u)) return "#" + std::to_string(id);
    const std::uint32_t off = id & 0x7fffffffu;
    if (!in_tree(off, 2)) return {};
    const std::uint32_t len = r.U16(root + off);
    if (!in_tree(off + 2, len * 2)) return {};
    std::string s;
    for (std::uint32_t i = 0; i < len; ++i) {
      const std::uint32_t ch = r.U16(root + off + 2 + 2 * i);
      s.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
    }
    return s;
  };
  auto entries = [&](std::uint32_t dir, std::vector<std::pair<std::uint32_t, std::uint32_t>>& list) {
    if (!in_tree(dir, 16)) return false;
    // The named and numbered entry counts are at offsets 12 and 14. The 8-byte entries follow the
    // 16-byte directory header.
    const std::uint32_t n = r.U16(root + dir + 12) + r.U16(root + dir + 14);
    if (n > kMaxEntries || !in_tree(dir + 16, n * 8)) return false;
    for (std::uint32_t i = 0; i < n; ++i)
      list.push_back({r.U32(root + dir + 16 + 8 * i), r.U32(root + dir + 20 + 8 * i)});
    return true;
  };
  std::vector<std::pair<std::uint32_t, std::uint32_t>> types;
  if (!entries(0, types)) return error = "resource directory truncated", false;
  for (const auto& [id, target] : types) {
    // Types are compared without regard to case, and only subdirectories (high bit set) are
    // descended into.
    if (!core::EqualNoCase(entry_name(id), type) || !(target & 0x80000000u)) continue;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> names;
    if (!entries(target & 0x7fffffffu, names)) return error = "resource names truncated", false;
    for (const auto& [name_id, name_target] : names) {
      std::uint32_t data_entry = name_target;
      // A name that leads to a subdirectory lists languages. Only the first language is used, and
      // it must be a data entry rather than another directory.
      if (data_entry & 0x80000000u) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> languages;
        if (!entries(data_entry & 0x7fffffffu, languages) || languages.empty() ||
            (languages[0].second & 0x80000000u))
          return error = "resource languages malformed", false;
        data_entry = languages[0].second;
      }
      if (!in_tree(data_entry, 16)) return error = "resource data entry truncated", false;
      // The data entry holds the data's RVA and size, and those bytes are copied out of the file
      // under the entry's name.
      const std::uint32_t rva = r.U32(root + data_entry);
      const std::uint32_t size = r.U32(root + data_entry + 4);
      const std::uint64_t at = to_file(rva, size);
      if (at == UINT64_MAX) return error = "resource data outside the sections", false;
      PeResource res;
      res.name = entry_name(name_id);
      res.bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(at + size));
      out.push_back(std::move(res));
    }
  }
  return true;
}

}  // namespace tsl::wdc
