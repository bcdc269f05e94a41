// Declaration errors and file-name qualification shared by the drivers (portable).
#include "runtime/files/driver_services.h"

#include <array>
#include <cstdio>
#include <mutex>
#include <vector>

#include "runtime/core/error_codes.h"
#include "runtime/files/error_port.h"

namespace tsl::files {

using enum core::ErrorCode;
using core::ErrorNumber;

namespace {

// Indexed by DeclKind's value. Unlike DeclarationMessage, DeclarationCode keeps UNKNOWN's own
// name.
constexpr std::array<const char*, 7> kKindNames = {"SYSTEM", "FILE",      "FIELD",  "MEMO/BLOB",
                                                   "KEY",    "COMPONENT", "UNKNOWN"};

// The built-in texts by side and kind; a row ends where its texts end.
using Row = std::vector<const char*>;

// Rows are indexed by DeclKind and entries by message number, counting from 0. The empty UNKNOWN
// row is never read, because UNKNOWN is read as SYSTEM.
const std::array<Row, 7>& DeclarationTexts() {
  static const std::array<Row, 7> rows = {
      Row{"Internal Error:  Property cannot be set", "Dynamic File Support Not Found",
          "No File Driver Specified"},
      Row{"No File Driver Specified", "File Driver could not be loaded",
          "The DLL is not a valid file driver", "File Driver not defined",
          "The record structure is greater than 4,194,304 bytes in size"},
      Row{"Not a Valid Tessel Label", "Duplicate Label", "No Type Specified",
          "Type requires a size and no size specified",
          "The Group has more fields than has been defined",
          "More Decimal Places than specified size", "Size is too big",
          "Field Count not specified for a GROUP field",
          "Field must be over a field defined before the field",
          "The Group is greater than 4,194,304 bytes in size",
          "The Field is greater than 4,190,208 bytes in size",
          "Field is larger than the field that it is over", "Invalid Picture",
          "Field cannot be over a field inside another GROUP"},
      Row{"Not a Valid Tessel Label", "Duplicate Label", "No Size Specified for a MEMO"},
      Row{"Not a Valid Tessel Label", "Duplicate Label",
          "Type set to \x91KEY\x92, but no fields specified", "Key is defined as PRIMARY and DUP"},
      Row{"Component number is greater than the number of fields in the file structure",
          "Component is a dimensioned field"},
      Row{},
  };
  return rows;
}

const std::array<Row, 7>& DriverTexts() {
  static const std::array<Row, 7> rows = {
      DeclarationTexts()[0],
      Row{"Component does not match physical file structure"},
      Row{"Component does not match physical file structure", "No Name or Label Specified",
          "Data type not supported",
          "Number of dimensions is greater than that supported by the file driver",
          "Field is larger than the maximum supported by the file driver"},
      Row{"Component does not match physical file structure", "No Name or Label Specified",
          "Too Many Memos defined",
          "Memo is larger than the maximum size supported by the file driver",
          "Driver does not support BLOBs", "Driver does not support MEMOs",
          "Driver does not support BINARY memos or blobs"},
      Row{"Component does not match physical file structure", "No Name or Label Specified",
          "Too Many Keys defined"},
      Row{"Component does not match physical file structure",
          "Driver does not support Descending Key Components",
          "Driver does not support mixed Ascending and Descending Key Components"},
      Row{},
  };
  return rows;
}

// The highest accepted number by kind, for each side.
constexpr std::array<int32_t, 6> kDeclarationLimits = {2, 5, 14, 3, 4, 2};
// Six entries, for kinds 0 to 5. A limit may lie past its row's texts: driver FILE accepts number
// 1 but has only text 0, so it answers the FIELD row's first text.
constexpr std::array<int32_t, 6> kDriverLimits = {2, 1, 5, 7, 3, 2};

// Guarded by g_data_path_mutex. DataPath hands out a copy, so no caller holds the lock while using
// the path.
std::mutex g_data_path_mutex;
std::string g_data_path;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string DeclarationMessage(DeclKind kind, int32_t number, DeclSide side) {
  int32_t k = static_cast<int32_t>(kind);
  if (k < 0 || k > 6) return "Unknown Error";
  if (k == 6) k = 0;  // UNKNOWN reads as SYSTEM
  const bool driver = side == DeclSide::kDriver;
  // The override number is 100000 for the declaration side or 200000 for the driver side, plus
  // 10000 per kind, plus number + 1. For example, driver KEY (4) number 2 gives 240003. The
  // override is checked before the limit, so it can also answer numbers past the built-in texts.
  const int32_t override_number = (driver ? 200000 : 100000) + k * 10000 + number + 1;
  if (auto text = errors::MessageOverride(override_number)) return *text;
  const auto& rows = driver ? DriverTexts() : DeclarationTexts();
  const auto& limits = driver ? kDriverLimits : kDeclarationLimits;
  if (number < 0 || number > limits[static_cast<size_t>(k)]) return "Unknown Error";
  const Row& row = rows[static_cast<size_t>(k)];
  if (static_cast<size_t>(number) < row.size()) return row[static_cast<size_t>(number)];
  // Past the kind's own texts: the first text of the next row of the table.
  for (size_t next = static_cast<size_t>(k) + 1; next < 6; ++next)
    if (!rows[next].empty()) return rows[next][0];
  // This is reached when no later row has texts. For example, driver COMPONENT number 2 passes its
  // limit of 2 but has only texts 0 and 1, and the search starting at row 6 finds nothing.
  return "Unknown Error";
}

// Item names longer than 120 characters are cut. The number is printed one-based in five digits
// after the side letter; for example, FIELD number 2 on the declaration side ends in S00003. A
// kind outside 0 to 6 prints as SYSTEM.
std::string DeclarationCode(DeclKind kind, int32_t number, int32_t item_number,
                            std::string_view item_name, DeclSide side) {
  int32_t k = static_cast<int32_t>(kind);
  const char* kind_name = (k < 0 || k > 6) ? "SYSTEM" : kKindNames[static_cast<size_t>(k)];
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "%s : %d : %.*s : %c%05d", kind_name, item_number,
                static_cast<int>(std::min<size_t>(item_name.size(), 120)), item_name.data(),
                static_cast<char>(side), number + 1);
  return buffer;
}

// RunDriverCall treats this answer as the sign to mark the instance for a rebuild once the file is
// closed.
int32_t DeclarationError(DeclKind kind, int32_t number, int32_t item_number,
                         std::string_view item_name, DeclSide side) {
  const std::string code = DeclarationCode(kind, number, item_number, item_name, side);
  const std::string text = DeclarationMessage(kind, number, side);
  errors::SetFileError(code, std::string_view(text));
  return ErrorNumber(kInvalidRecordDeclaration);
}

void SetDataPath(std::string path) {
  std::lock_guard lock(g_data_path_mutex);
  g_data_path = std::move(path);
}

std::string DataPath() {
  std::lock_guard lock(g_data_path_mutex);
  return g_data_path;
}

// First a relative name is placed under the data path, then the directory part is resolved, then
// the extension rule and the length check are applied. *full is written only on success.
int32_t QualifyFileName(FileSystem& fs, std::string_view name, std::string_view default_extension,
                        bool replace_extension, std::string* full) {
  constexpr size_t kMaxPath = 260;
  std::string path(name);
  const char sep = fs.Separator();
  const bool absolute_host = sep == '/' && !path.empty() && path[0] == '/';
  // A name is relative when it has no colon, no leading backslash and, where the separator is '/',
  // no leading '/'. For example, data path DATA and name cust give DATA\cust. An empty data path
  // leaves the name as it is.
  if (path.find(':') == std::string::npos && (path.empty() || path[0] != '\\') && !absolute_host) {
    const std::string data_path = DataPath();
    if (!data_path.empty()) {
      path = data_path;
      if (!IsSeparator(path.back())) path += sep;
      path += std::string(name);
    }
  }
  const size_t colon = path.find(':');
  // A colon anywhere but the second character marks a device name. Device names and UNC names (two
  // leading backslashes) skip resolution and the first length check.
  const bool device = colon != std::string::npos && !(path.size() >= 2 && path[1] == ':');
  const bool unc = path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
  if (!device && !unc) {
    if (path.size() >= kMaxPath) return ErrorNumber(kInvalidFilename);
    // Resolve only the directory part, so that the file name keeps its exact form (a final
    // "." that marks an empty extension survives).
    size_t cut = path.find_last_of(sep == '/' ? "/" : "\\/");
    std::string directory, file_name;
    if (cut == std::string::npos) {
      // When there is no separator, a name such as C:cust resolves the drive "C:" and keeps
      // "cust"; any other name resolves ".".
      if (path.size() >= 2 && path[1] == ':') {
        directory = path.substr(0, 2);
        file_name = path.substr(2);
      } else {
        directory = ".";
        file_name = path;
      }
    } else {
      // For C:\cust the cut at 2 keeps "C:\", so the root of the drive is resolved rather than the
      // drive's current directory.
      directory = cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
      if (cut == 2 && path[1] == ':') directory = path.substr(0, 3);
      file_name = path.substr(cut + 1);
    }
    std::string resolved;
    if (const uint32_t e = fs.FullPath(directory, &resolved); e != 0)
      return static_cast<int32_t>(e);
    if (!resolved.empty() && !IsSeparator(resolved.back())) resolved += sep;
    path = resolved + file_name;
  }
  // Extension rule, on the last part of the name.
  const size_t last_sep = path.find_last_of("\\/");
  const size_t base = last_sep == std::string::npos ? 0 : last_sep + 1;
  // The last dot of the whole path is used only when the last part contains a dot. So for
  // a.b\cust, the dot in the directory name does not count as an extension.
  const size_t dot = path.find('.', base) == std::string::npos ? std::string::npos
                                                                : path.rfind('.');
  std::string ext(default_extension);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  // The leading dot of the default extension is dropped, so ".dat" and "dat" both turn cust into
  // cust.dat.
  if (dot == std::string::npos) {
    if (!default_extension.empty()) path += "." + ext;
  } else if (replace_extension && dot + 1 < path.size()) {
    path = path.substr(0, dot + 1) + ext;
  }
  // 260 characters leave no room for the terminating zero of a system path.
  if (path.size() >= kMaxPath) return ErrorNumber(kInvalidFilename);
  *full = path;
  return 0;
}

}  // namespace tsl::files
