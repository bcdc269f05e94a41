// Fuzz target: sequences of queue operations driven by the input bytes, over a record
// with integer, text and real fields, large enough to be stored compressed. The queue
// must stay consistent: its count follows the adds and deletes, every position can be
// fetched, and every error code is one the operations may post.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/core/error_record.h"
#include "runtime/core/queue.h"
#include "runtime/core/layout_builder.h"

using namespace tsl;

namespace {

const std::vector<uint8_t>& Layout() {
  static const std::vector<uint8_t> layout = [] {
    core::LayoutBuilder b;
    b.Add(core::TypeCode::kLong, "A")
        .Add(core::TypeCode::kString, "S", core::FieldShape().Size(3))
        .Add(core::TypeCode::kReal, "R")
        .Add(core::TypeCode::kCstring, "C", core::FieldShape().Size(120))
        .Add(core::TypeCode::kPstring, "P", core::FieldShape().Size(20));
    return b.Build();
  }();
  return layout;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  core::Queue* q = core::QueueNew(Layout().data());
  if (!q) std::abort();
  uint8_t* buf = core::QueueBuffer(q);
  const uint32_t record = core::QueueBufferSize(q);
  int32_t count = 0;
  size_t i = 0;
  auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
  while (i < size) {
    const uint8_t op = next();
    const int32_t key[4] = {int32_t(int8_t(next())) % 7, int32_t(int8_t(next())) % 7, 0, 0};
    switch (op % 12) {
      case 0: {  // fill part of the buffer with input bytes
        uint8_t at = next(), n = next();
        for (int k = 0; k < n % 32 && uint32_t(at) + k < record; ++k) buf[at + k] = next();
        break;
      }
      case 1: core::QueueAdd(q); if (core::GetErrorCode() == 0) ++count; break;
      case 2: core::QueueAddByKey(q, key); if (core::GetErrorCode() == 0) ++count; break;
      case 3: core::QueueGet(q, int32_t(next()) - 2); break;
      case 4: core::QueueGetByKey(q, key); break;
      case 5: core::QueuePut(q); break;
      case 6: core::QueuePutByKey(q, key); break;
      case 7: core::QueueDelete(q); if (core::GetErrorCode() == 0) --count; break;
      case 8: core::QueueSort(q, key); break;
      case 9: core::QueuePosition(q); break;
      case 10: core::QueueClear(q, next()); break;
      case 11: if (next() % 8 == 0) { core::QueueFree(q); count = 0; } break;
    }
    const int32_t error = core::GetErrorCode();
    if (error != 0 && error != 30 && error != 75) std::abort();
    if (core::QueueRecords(q) != count) std::abort();
    const int32_t pointer = core::QueuePointer(q);
    if (pointer < 0 || pointer > count) std::abort();
  }
  for (int32_t p = 1; p <= count; ++p) {
    core::QueueGet(q, p);
    if (core::GetErrorCode() != 0) std::abort();
  }
  core::QueueDispose(q);
  return 0;
}
