// Critical-section and mutex objects. Win32.
#include "runtime/core/win32/sync_objects.h"

#include <new>

namespace tsl::core::win32 {

// The destructor is protected, so an object made by CreateCriticalSectionObject can be freed only
// through Dispose.
CriticalSectionObject::CriticalSectionObject() { InitializeCriticalSection(&m_section); }
CriticalSectionObject::~CriticalSectionObject() { DeleteCriticalSection(&m_section); }
void CriticalSectionObject::Acquire() { EnterCriticalSection(&m_section); }
void CriticalSectionObject::Leave() { LeaveCriticalSection(&m_section); }
void CriticalSectionObject::Dispose() { delete this; }

CriticalSectionObject* CreateCriticalSectionObject() {
  return new (std::nothrow) CriticalSectionObject();
}

// The handle is null only if the object was built directly with a null handle; CreateMutexObject
// returns before constructing when it gets none.
MutexObject::~MutexObject() {
  if (m_handle) CloseHandle(m_handle);
}
void MutexObject::Acquire() { WaitForSingleObject(m_handle, INFINITE); }
void MutexObject::Leave() { ReleaseMutex(m_handle); }
void MutexObject::Dispose() { delete this; }
HANDLE MutexObject::Handle() { return m_handle; }

// A mutex taken recursively needs one ReleaseMutex per acquisition; an n of zero or less releases
// nothing.
void MutexObject::LeaveTimes(int n) {
  for (int i = 0; i < n; ++i) ReleaseMutex(m_handle);
}

AcquireResult MutexObject::TryAcquire(std::int32_t milliseconds) {
  if (!m_handle) return AcquireResult::kNoHandle;
  // A negative time-out waits without limit, and zero polls once.
  const DWORD total = milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds);
  const DWORD start = GetTickCount();
  for (;;) {
    DWORD left = INFINITE;
    if (total != INFINITE) {
      // The unsigned subtraction stays correct when the tick count wraps. Example: with total 500,
      // a sent message that wakes the wait at 320 ms leaves 180 ms for the next wait.
      DWORD elapsed = GetTickCount() - start;
      left = elapsed >= total ? 0 : total - elapsed;
    }
    DWORD r = MsgWaitForMultipleObjects(1, &m_handle, FALSE, left, QS_SENDMESSAGE);
    switch (r) {
      case WAIT_OBJECT_0:
        return AcquireResult::kAcquired;
      case WAIT_ABANDONED_0:
        return AcquireResult::kAbandoned;
      case WAIT_TIMEOUT:
        return AcquireResult::kTimeout;
      case WAIT_OBJECT_0 + 1: {
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // delivers the sent messages
        // When no time was left, a wake-up for a message ends the call as a time-out instead of
        // polling again.
        if (left == 0) return AcquireResult::kTimeout;
        break;
      }
      default:
        return AcquireResult::kFailed;
    }
  }
}

MutexObject* CreateMutexObject(const char* name, bool initially_owned, bool open_existing,
                               DWORD* last_error) {
  HANDLE h = open_existing ? OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name)
                           : CreateMutexA(nullptr, initially_owned ? TRUE : FALSE, name);
  // Read at once: CreateMutexA reports ERROR_ALREADY_EXISTS here for an existing named mutex, and
  // the allocation below may overwrite it, so callers reading GetLastError afterwards get this
  // value through the restore below.
  DWORD error = GetLastError();
  if (last_error) *last_error = error;
  if (!h) return nullptr;
  auto* m = new (std::nothrow) MutexObject(h);
  if (!m) CloseHandle(h);
  SetLastError(error);
  return m;
}

}  // namespace tsl::core::win32
