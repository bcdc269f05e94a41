// Critical sections and mutexes as objects with virtual operations, handed to programs
// and framework classes. Win32. Objects are created by the functions below and freed by
// their Dispose; they may be used from any thread.
#pragma once

#include <cstdint>

#include "runtime/core/win32/windows_api.h"

namespace tsl::core::win32 {

class CriticalSectionObject {
 public:
  CriticalSectionObject();
  virtual void Acquire();
  virtual void Leave();
  // Deletes the critical section and frees the object.
  virtual void Dispose();

 protected:
  virtual ~CriticalSectionObject();

 private:
  CRITICAL_SECTION m_section;
};

// Results of MutexObject::TryAcquire.
enum class AcquireResult : int {
  kAcquired = 0,
  kAbandoned = -1,  // acquired; its owner ended without releasing it
  kTimeout = 1,
  kNoHandle = 2,
  kFailed = 3,
};

class MutexObject {
 public:
  explicit MutexObject(HANDLE handle) : m_handle(handle) {}
  // Waits without time limit.
  virtual void Acquire();
  virtual void Leave();
  // Closes the handle and frees the object.
  virtual void Dispose();
  // Waits up to `milliseconds` (a deadline, not a fresh time-out after each wake-up),
  // letting messages sent to the thread's windows be delivered meanwhile.
  virtual AcquireResult TryAcquire(std::int32_t milliseconds);
  virtual void LeaveTimes(int n);
  virtual HANDLE Handle();

 protected:
  virtual ~MutexObject();

 private:
  HANDLE m_handle;
};

// Null when memory is short.
CriticalSectionObject* CreateCriticalSectionObject();

// Creates a named (or, with a null name, unnamed) mutex, or with `open_existing` opens
// one with full access. `last_error` receives the platform's last error. Null when no
// handle was had.
MutexObject* CreateMutexObject(const char* name, bool initially_owned, bool open_existing,
                               DWORD* last_error);

}  // namespace tsl::core::win32
