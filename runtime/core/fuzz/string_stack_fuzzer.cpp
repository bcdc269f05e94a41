// Fuzz target: sequences of string-stack operations. Each input byte picks an
// operation, the next bytes give its arguments; fatal failures (over- and underflow)
// come back as C++ exceptions and the sequence goes on. Sanitizers watch for overruns,
// leaks and use of freed entries.
#include "runtime/core/decimal_stack.h"
#include "runtime/core/fatal.h"
#include "runtime/core/string_stack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace tsl::core;

struct Fatal {};
void ThrowFatal(std::uint32_t) { throw Fatal{}; }

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  bool empty() const { return m_at >= m_size; }
  std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  std::int32_t Small() { return static_cast<std::int8_t>(Byte()); }
  // A short text taken from the input; it stays alive for the whole run, so borrowed
  // entries may point into it.
  const char* Text(std::uint32_t& length) {
    length = Byte() % 40;
    if (m_at + length > m_size) length = static_cast<std::uint32_t>(m_size - m_at);
    const char* text = reinterpret_cast<const char*>(m_data + m_at);
    m_at += length;
    return text;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_at = 0;
};

void Step(Reader& in) {
  std::uint32_t length = 0;
  const char* text = nullptr;
  char buffer[48];
  switch (in.Byte() % 32) {
    case 0: text = in.Text(length); PushText(text, length); break;
    case 1: text = in.Text(length); PushTextCopy(text, length); break;
    case 2: PushInteger(in.Small() * 1000003); break;
    case 3: PushDouble(in.Small() / 7.0); break;
    case 4: PushFlag(in.Byte() & 1); break;
    case 5: PushWideZ(u"wide text"); break;
    case 6: Drop(); break;
    case 7: Rotate(in.Byte() % 34); break;
    case 8: MakeOwned(); break;
    case 9: Concat(); break;
    case 10: ConcatReversed(); break;
    case 11: (void)Compare(); break;
    case 12: (void)Equal(); break;
    case 13: (void)CompareShorter(); break;
    case 14: (void)InList(in.Byte() % 5); break;
    case 15: Clip(); break;
    case 16: Left(in.Small()); break;
    case 17: Right(in.Small()); break;
    case 18: Center(in.Small()); break;
    case 19: { std::int32_t s = in.Small(); Sub(s, in.Small()); } break;
    case 20: All(in.Small()); break;
    case 21: Upper(); break;
    case 22: Lower(); break;
    case 23: { std::int32_t step = in.Small() % 3; (void)Instring(step, in.Small()); } break;
    case 24: (void)IsNumeric(); break;
    case 25: PopIntoBuffer(buffer, in.Byte() % sizeof buffer); break;
    case 26: PopIntoZBuffer(buffer, in.Byte() % sizeof buffer); break;
    case 27: (void)PopInteger(); break;
    case 28: (void)PopFlag(); break;
    case 29: { TempText t = PopTemporary(); std::free(t.data); } break;
    case 30: StringToDecimal(); PushNumberFromDecimal(); break;
    case 31: (void)PopTextLength(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetFatalHandler(&ThrowFatal);
  Reader in(data, size);
  while (!in.empty()) {
    try {
      Step(in);
    } catch (const Fatal&) {
    }
  }
  DropAll();
  while (DecimalStackDepth() > 0) DropDecimal();
  return 0;
}
