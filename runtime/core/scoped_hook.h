// A scope that installs a process-wide hook through its Set... function and puts back the
// one it replaced when the scope ends (portable). Tests install hooks this way, so that a
// failed assertion cannot leave a hook behind for the cases that run after it.
#pragma once

#include <utility>

namespace tsl::core {

// ScopedHook<&SetReportHook> report(MyReport);
// The setter takes the new value and returns the one it replaces, as every Set... hook
// of the runtime does. Not thread-safe beyond the setter itself: install and end it on one
// thread, around the work that uses it.
template <auto Setter>
class ScopedHook;

template <typename Previous, typename Argument, Previous (*Setter)(Argument)>
class ScopedHook<Setter> {
 public:
  explicit ScopedHook(Argument value) : m_previous(Setter(std::forward<Argument>(value))) {}
  ~ScopedHook() { Setter(m_previous); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;

  // The value installed before this scope, put back when it ends.
  const Previous& previous() const { return m_previous; }

 private:
  Previous m_previous;
};

// ScopedHook<&SetDefaultSizeHook> size(kind, MySize);
// The same for a table of hooks: the setter takes a key (a control kind, say) and the new
// value, and returns the one it replaces for that key.
template <typename Previous, typename Key, typename Argument, Previous (*Setter)(Key, Argument)>
class ScopedHook<Setter> {
 public:
  ScopedHook(Key key, Argument value)
      : m_key(key), m_previous(Setter(key, std::forward<Argument>(value))) {}
  ~ScopedHook() { Setter(m_key, m_previous); }
  ScopedHook(const ScopedHook&) = delete;
  ScopedHook& operator=(const ScopedHook&) = delete;

  const Previous& previous() const { return m_previous; }

 private:
  Key m_key;
  Previous m_previous;
};

}  // namespace tsl::core
