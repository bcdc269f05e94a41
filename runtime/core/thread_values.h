// The seam between thread records and the per-thread value state (string and decimal
// stacks, error record) that the value-stack layer owns. Portable. The thread layer
// creates and destroys the state with its record and hands arguments between threads;
// it never looks inside.
#pragma once

#include <cstddef>

namespace tsl::core {

struct ThreadValueOps {
  // A fresh, empty state; nullptr when memory is short.
  void* (*create)() = nullptr;
  void (*destroy)(void* state) = nullptr;
  // Moves the top n entries of from's string stack onto to's, keeping their order (the
  // last argument on top) and making each owned by to; they are gone from `from`.
  void (*move_top)(void* from, void* to, int n) = nullptr;
  // Drops the top n entries of the string stack.
  void (*drop_top)(void* state, int n) = nullptr;
  // Pops the top entry into buffer (size bytes, zero-terminated).
  void (*pop_text)(void* state, char* buffer, std::size_t size) = nullptr;
};

// Installed once by the value-stack layer before threads start. Until then threads
// carry no value state and StartThread hands over no arguments. Returns the operations
// installed before.
ThreadValueOps SetThreadValueOps(const ThreadValueOps& ops);
const ThreadValueOps& GetThreadValueOps();

}  // namespace tsl::core
