// A quiet outcome: a value or the number of the error that stopped it, carried up to the
// one place that posts it into the error record. Portable, header-only.
//
// Code below the built-ins returns a Result (or a Status, when there is no value) and
// posts nothing; the built-in that called it posts the error, once. Whether an outcome
// was looked at is not checked at run time: [[nodiscard]] makes the compiler ask.
#pragma once

#include <optional>
#include <utility>

#include "runtime/core/error_codes.h"

namespace tsl::core {

// Success, or an error number (never kNone).
class [[nodiscard]] Status {
 public:
  Status() = default;
  // An ErrorCode converts implicitly, so that `return ErrorCode::kEntryNotFound;` reads as
  // what it is. kNone is success.
  Status(ErrorCode error) : m_error(error) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return m_error == ErrorCode::kNone; }
  explicit operator bool() const { return ok(); }
  ErrorCode error() const { return m_error; }

 private:
  ErrorCode m_error = ErrorCode::kNone;
};

// A value, or an error number (never kNone).
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_value(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  // A failure without a number is still a failure: kNone becomes 81 (Unknown Error
  // Posted) rather than reading as success.
  Result(ErrorCode error)  // NOLINT(google-explicit-constructor)
      : m_error(error == ErrorCode::kNone ? ErrorCode::kUnknownErrorPosted : error) {}

  bool ok() const { return m_value.has_value(); }
  explicit operator bool() const { return ok(); }
  ErrorCode error() const { return m_error; }
  Status status() const { return ok() ? Status() : Status(m_error); }

  // Only when ok().
  T& value() & { return *m_value; }
  const T& value() const& { return *m_value; }
  T&& value() && { return std::move(*m_value); }
  T& operator*() & { return *m_value; }
  const T& operator*() const& { return *m_value; }
  T* operator->() { return &*m_value; }
  const T* operator->() const { return &*m_value; }

 private:
  std::optional<T> m_value;
  ErrorCode m_error = ErrorCode::kNone;
};

}  // namespace tsl::core
