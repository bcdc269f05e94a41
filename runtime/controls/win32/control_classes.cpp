// Control window classes and the engine's control procedure. Win32.
#include "runtime/controls/win32/control_classes.h"

#include "runtime/controls/win32/tool_tips.h"
#include "runtime/window/class_state.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/menu_commands_win32.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_errors.h"

#include <cstring>

namespace tsl::controls::win32 {
namespace {

using window::ClassRegistration;

// Each entry's atom, full name, base procedure and object offset are filled in when it is first
// registered. An entry with a base class subclasses that system class by copying its class
// information. An entry without one gets the button-face background and falls back to
// DefWindowProc.
ControlClass g_classes[] = {
    {"TslString", nullptr, CS_HREDRAW | CS_VREDRAW},
    {"TslGraphic", nullptr, 0},
    {"TslRegion", nullptr, CS_DBLCLKS},
    {"TslEdit", "Edit", CS_DBLCLKS},
    {"TslButton", "button", 0},
    {"TslPrompt", "Static", 0},
    {"TslOption", "Button", 0},
    {"TslCheck", "button", 0},
    {"TslGroup", "Button", 0},
    {"TslList", nullptr, CS_DBLCLKS},
    {"TslDrop", nullptr, CS_HREDRAW | CS_VREDRAW},
    {"TslText", "Edit", 0},
    {"TslSingleLine", "Edit", 0},
    // The rich-text control is its own subsystem; until it is present a rich-text TEXT is
    // an edit control in multi-line form.
    {"TslRTF", "Edit", 0},
    {"TslRadio", "button", 0},
    {"TslSheet", nullptr, CS_HREDRAW | CS_VREDRAW},
    {"TslTab", nullptr, 0},
};

// The window's class atom is matched against the table. An entry that is not yet registered has
// atom 0, and the atom test keeps a zero atom from matching it. A window of any other class gives
// null.
ControlClass* ClassOfWindow(HWND hwnd) {
  const ATOM atom = static_cast<ATOM>(GetClassWord(hwnd, GCW_ATOM));
  for (ControlClass& c : g_classes)
    if (c.atom == atom && atom) return &c;
  return nullptr;
}

std::atomic<ControlMessageHook> g_message_hooks[256];

// Steps run in this order: the object pointer is stored at WM_NCCREATE, tips are tried, the query
// message is answered, the kind's hook runs, and then the base class. The catch answers 0, so no
// C++ exception leaves the window procedure.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  try {
    ControlClass* c = ClassOfWindow(hwnd);
    if (msg == WM_NCCREATE && c) {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      SetWindowLongPtrA(hwnd, c->object_offset, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      // Marks the window as the engine's control (standard clipboard actions look for it).
      SetPropA(hwnd, window::win32::kControlProperty, cs->lpCreateParams);
    }
    if (msg == WM_NCDESTROY) RemovePropA(hwnd, window::win32::kControlProperty);
    // Tip messages are tried for every window, before the control object is looked up.
    if (LRESULT r = 0; HandleTipMessage(hwnd, msg, wp, lp, &r)) return r;
    // Any process may ask a control for its object.
    if (c && msg == window::win32::QueryFieldMessage())
      return GetWindowLongPtrA(hwnd, c->object_offset);
    // Until WM_NCCREATE stores the pointer, the slot holds 0 and no hook runs. At WM_NCDESTROY the
    // hook still sees the message, and the slot is cleared only after it.
    if (c) {
      auto* object = reinterpret_cast<window::win32::ControlObject*>(
          GetWindowLongPtrA(hwnd, c->object_offset));
      if (object) {
        if (ControlMessageHook hook = g_message_hooks[object->kind].load()) {
          LRESULT result = 0;
          if (hook(*object, hwnd, msg, wp, lp, result)) return result;
        }
      }
      // The object goes before the window does: nothing may reach it afterwards.
      if (msg == WM_NCDESTROY) SetWindowLongPtrA(hwnd, c->object_offset, 0);
    }
    if (c && c->base_proc) return CallWindowProcA(c->base_proc, hwnd, msg, wp, lp);
    return DefWindowProcA(hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

class NativeRegistrar final : public window::ClassRegistrar {
 public:
  explicit NativeRegistrar(ControlClass& c) : m_class(c) {}
  // For a subclassed class, the system class's procedure is kept as base_proc and its extra bytes
  // are kept too. The object pointer goes right after them at the old cbWndExtra, so object_offset
  // differs per class. CS_GLOBALCLASS is removed so the copy stays local to this module, and the
  // module's handle in hex in the name keeps classes of different modules apart.
  ClassRegistration Register() override {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (m_class.base) {
      if (!GetClassInfoExA(nullptr, m_class.base, &wc)) return ClassRegistration::kBaseClassMissing;
      wc.cbSize = sizeof wc;
      m_class.base_proc = wc.lpfnWndProc;
    } else {
      // As in RealBrush, a system colour index plus one stands for that system brush.
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
      m_class.base_proc = nullptr;
    }
    m_class.object_offset = wc.cbWndExtra;
    m_class.full_name =
        std::string(m_class.name) + "_" + window::win32::ModuleHex(instance);
    wc.style = (wc.style & ~CS_GLOBALCLASS) | m_class.extra_styles;
    wc.cbWndExtra += sizeof(void*);
    wc.lpfnWndProc = ControlProc;
    wc.hInstance = instance;
    wc.hCursor = nullptr;
    wc.lpszClassName = m_class.full_name.c_str();
    wc.lpszMenuName = nullptr;
    m_class.atom = window::win32::Native().register_class_ex(&wc);
    if (!m_class.atom) return ClassRegistration::kRegisterFailed;
    return ClassRegistration::kRegistered;
  }
  // This runs while another thread registers the same class. It handles only messages sent to this
  // thread (PM_QS_SENDMESSAGE with PM_NOREMOVE) and then yields, so senders are answered while
  // this thread waits.
  void WaitStep() override {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_SENDMESSAGE);
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    Sleep(0);
  }

 private:
  ControlClass& m_class;
};

}  // namespace

// Both success outcomes count as registered. The two failures are reported before false is
// returned.
bool RegisterControlClass(ControlClass& c) {
  NativeRegistrar r(c);
  switch (window::EnsureClassRegistered(c.state, r)) {
    case ClassRegistration::kRegistered:
    case ClassRegistration::kRegisteredWithoutProcedure:
      return true;
    case ClassRegistration::kBaseClassMissing:
      window::ReportWindowError(window::InternalError::kInternal502, "WSLCLASS");
      return false;
    case ClassRegistration::kRegisterFailed:
      window::ReportWindowError(window::InternalError::kInternal501, "WSLCLASS");
      return false;
  }
  return false;
}

// An unknown name falls back to the first entry, TslString, rather than failing.
ControlClass& ClassNamed(const char* name) {
  for (ControlClass& c : g_classes)
    if (std::strcmp(c.name, name) == 0) return c;
  return g_classes[0];
}

ControlMessageHook SetControlMessageHook(std::uint8_t kind, ControlMessageHook hook) {
  return g_message_hooks[kind].exchange(hook);
}

// This lets a kind's hook run the base handling itself, for instance to act after it.
LRESULT CallBaseProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  ControlClass* c = ClassOfWindow(hwnd);
  if (c && c->base_proc) return CallWindowProcA(c->base_proc, hwnd, msg, wp, lp);
  return DefWindowProcA(hwnd, msg, wp, lp);
}

// The pointer is 0 before WM_NCCREATE stores it and after WM_NCDESTROY clears it.
void* ControlObjectOf(HWND hwnd) {
  ControlClass* c = ClassOfWindow(hwnd);
  return c ? reinterpret_cast<void*>(GetWindowLongPtrA(hwnd, c->object_offset)) : nullptr;
}

}  // namespace tsl::controls::win32
