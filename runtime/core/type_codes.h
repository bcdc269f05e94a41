// The type codes of record members and value objects, shared by record layouts, queues,
// typed values, the file layer, the evaluator and window descriptions. Portable.
#pragma once

#include <cstdint>

namespace tsl::core {

// Type codes of record members and value objects. Only the low 8 bits of a code count.
enum class TypeCode : uint8_t {
  kEnd = 0,
  kByte = 1,
  kShort = 2,
  kUshort = 3,
  kDate = 4,
  kTime = 5,
  kLong = 6,
  kUlong = 7,
  kSreal = 8,
  kReal = 9,
  kDecimal = 10,
  kPdecimal = 11,
  kDum1 = 12,
  kBfloat4 = 13,
  kBfloat8 = 14,
  kAny = 15,
  kTempUfo = 16,
  kString = 18,
  kCstring = 19,
  kPstring = 20,
  kMemo = 21,
  kGroup = 22,
  kClass = 23,
  kArray = 24,
  kField = 25,
  kQueue = 26,
  kBlob = 27,
  kStackStr = 28,
  kPicture = 29,
  kStdNum = 30,
  kSized = 31,         // internal type that carries its own size in the entry
  kOleString = 42,     // reference to an OLE string
  kInternal32 = 43,
  kOleVariant = 45,
};

// "BYTE", "LONG", ...; "UNKNOWN" for codes above 30.
const char* TypeName(int code);
// The fixed size of a type in bytes; 0 for types whose size is declared in the entry.
uint32_t TypeSize(int code);

}  // namespace tsl::core
