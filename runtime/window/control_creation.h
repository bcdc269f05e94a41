// Creating controls from a chain of description records: the creation table that control
// modules fill at start-up, the use-variable list, use descriptors and the inherited
// message texts. Portable; the controls themselves are built by the window engine.
#pragma once

#include "runtime/window/description.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tsl::window {

// A control made by a creation routine; the engine's control classes derive from it.
class Control {
 public:
  virtual ~Control() = default;
};

// The addresses of the variables a window's controls use, in creation order, copied when
// the window is declared. Belongs to one window and is used by its thread only.
class UseVariableList {
 public:
  UseVariableList() = default;
  // Copies `addresses` up to the first null entry.
  explicit UseVariableList(const std::vector<void*>& addresses);
  std::size_t Consumed() const { return m_next; }
  std::size_t Size() const { return m_addresses.size(); }
  // Hands out the next entry; null when the list is exhausted (nothing is reported).
  void* Take();
  // Moves past n entries (as far as there are).
  void Skip(std::size_t n);

 private:
  std::vector<void*> m_addresses;
  std::size_t m_next = 0;
};

// Hands out the next entry of a window's use-variable list; when it is exhausted, reports
// internal error 501 "WSLDIAL" and returns null (the control is then created unbound).
void* NextUseVariable(UseVariableList& list);

// The window or container that receives the controls of a chain.
class ControlOwner {
 public:
  virtual ~ControlOwner() = default;
  // The use-variable list of the owning window; null when it has none.
  virtual UseVariableList* UseVariables() = 0;
  // The window's msg and hlp texts, inherited by controls without their own.
  virtual std::string_view InheritedMsg() { return {}; }
  virtual std::string_view InheritedHlp() { return {}; }
  // Takes a control created for `record`; returns the owner that receives the control's
  // children, or null when the control holds none.
  virtual ControlOwner* AddControl(std::unique_ptr<Control> control, std::uint32_t record) = 0;
};

// A creation routine: reads the record (the description is valid for the call only;
// anything kept is copied) and returns the control, or null when it creates nothing.
using CreateControlFn = std::unique_ptr<Control> (*)(ControlOwner& owner,
                                                     const Description& description,
                                                     std::uint32_t record);

// Enters a creation routine for a control kind into the table (at start-up, before any
// window opens). Returns false for a kind without a slot in the table.
bool RegisterControlKind(std::uint8_t kind, CreateControlFn routine);
CreateControlFn ControlKindRoutine(std::uint8_t kind);

// Creates the controls of the chain starting at `first`, in order, each container's
// children right after the container. Records of kinds nobody registered are skipped with
// their children. Whatever a routine does, every record with a use descriptor consumes
// exactly its entries of the list, so the addresses stay aligned. A null owner reports
// internal error 501 "WSLFIELD". Returns the number of controls created.
int CreateControlsFromChain(ControlOwner* owner, const Description& description,
                            std::uint32_t first);

// A record's use descriptor.
struct UseDescriptor {
  std::uint8_t type = 0;
  std::uint32_t size = 0;
  std::uint32_t offset = 0;  // meaning by type; for type 18 in a FROM field, the item text
};
// Reads the descriptor at `descriptor_offset`; type 24 reports internal error 501
// "CTLUSE" and gives nullopt, as does offset 0.
std::optional<UseDescriptor> ReadUseDescriptor(const Description& description,
                                               std::uint32_t descriptor_offset);

// A control's binding: the next entry of the list with the descriptor's type and size.
struct Binding {
  void* address = nullptr;  // null: unbound
  UseDescriptor descriptor;
};
// Binds a record's own use descriptor (the `use` field). Always consumes one entry when the
// field is non-zero, even when the descriptor is invalid, so later controls stay aligned.
Binding BindUseVariable(ControlOwner& owner, const Description& description,
                        std::uint32_t record);

// A control's message block with the window's texts filled in where the record has none.
struct MessageTexts {
  std::string msg, tip, hlp;
  std::uint32_t key = 0;
  std::uint32_t alerts = 0;  // offset of the first alert-key node
  bool msg_inherited = false;
  bool hlp_inherited = false;
};
MessageTexts ReadMessageBlock(ControlOwner& owner, const Description& description,
                              std::uint32_t record);

}  // namespace tsl::window
