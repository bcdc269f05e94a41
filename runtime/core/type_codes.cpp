// The type table: names and fixed sizes of the record type codes. Portable.
#include "runtime/core/type_codes.h"

namespace tsl::core {
namespace {

struct TypeInfo {
  const char* name;
  uint32_t size;
};

// Codes 0 to 30; the size 0 of 10, 11, 18 to 22 means "declared in the entry".
constexpr TypeInfo kTypes[] = {
    {"END", 0},      {"BYTE", 1},     {"SHORT", 2},    {"USHORT", 2},   {"DATE", 4},
    {"TIME", 4},     {"LONG", 4},     {"ULONG", 4},    {"SREAL", 4},    {"REAL", 8},
    {"DECIMAL", 0},  {"PDECIMAL", 0}, {"DUM1", 0},     {"BFLOAT4", 4},  {"BFLOAT8", 8},
    {"ANY", 4},      {"TEMPUFO", 4},  {"(17)", 0},     {"STRING", 0},   {"CSTRING", 0},
    {"PSTRING", 0},  {"MEMO", 0},     {"GROUP", 0},    {"CLASS", 0},    {"ARRAY", 0},
    {"FIELD", 0},    {"QUEUE", 0},    {"BLOB", 0},     {"STACKSTR", 0}, {"PICTURE", 0},
    {"STDNUM", 0},
};
static_assert(sizeof(kTypes) / sizeof(kTypes[0]) == 31);

}  // namespace

const char* TypeName(int code) {
  code &= 0xFF;
  return code <= 30 ? kTypes[code].name : "UNKNOWN";
}

uint32_t TypeSize(int code) {
  code &= 0xFF;
  if (code <= 30) return kTypes[code].size;
  if (code > 47) return 0;
  switch (code) {
    case 38: return 6;
    case 41: return 0;
    case 45: return 16;
    default: return 4;
  }
}

}  // namespace tsl::core
