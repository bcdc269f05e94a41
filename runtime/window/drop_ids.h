// Drop identifiers: the texts a window's client or a control accepts as drop targets, read
// from a description's drop-ID lists and registered on the native window that receives the
// drops, so that drag code on any thread can find them from a window handle. Portable: the
// registry keys on the handle's value.
#pragma once

#include "runtime/window/description.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tsl::window {

// The texts of the drop-ID list starting at node `first` (0: none). Nodes hold the offset
// of a text and the offset of the next node; a list is read up to kMaxDropIds nodes, so a
// corrupt chain that loops ends there. Empty texts are left out.
inline constexpr std::size_t kMaxDropIds = 1024;
std::vector<std::string> ReadDropIdList(const Description& d, std::uint32_t first);

// Adds `ids` to what `target` accepts (a control may carry two lists). Nothing happens
// for an empty list. Any thread.
void RegisterDropIds(std::uintptr_t target, const std::vector<std::string>& ids);
// Forgets everything registered on `target`; called when its native window goes.
void UnregisterDropIds(std::uintptr_t target);
// What `target` accepts, in registration order; empty when nothing is registered.
std::vector<std::string> DropIdsOf(std::uintptr_t target);
// Targets with registrations now (tests check that closing a window leaves none behind).
std::size_t DropTargetCount();

}  // namespace tsl::window
