// ctlprobe: opens one window from a compiled description file with variables bound from
// the command line, prints one JSON line per event (code, field, every variable after the
// body) and runs commands on the window's thread, answering each in JSON. For scripts
// that drive controls with real input. Win32 console program.
//
//   ctlprobe FILE MODULE LABEL [--var TYPE[:SIZE]=VALUE]... [--commands FILE | --follow FILE]
//     TYPE long, real (8 bytes) or string (SIZE characters, blank-padded; default 20), or
//     --var queue=FIELD,FIELD,... with each FIELD long or string:SIZE (an empty queue)
//   commands (standard input, or the file), one per line:
//     get FEQ PROP [INDEX]   set FEQ PROP VALUE   select FEQ   post EVENT FEQ
//     cycle EVENT [FEQ]      close
//     sheet FEQ  (the current tab, each tab's screen rectangle and page, the arrows)
//     queue add VAR TEXT|TEXT...   queue put VAR ROW TEXT|TEXT...   queue delete VAR ROW
//     row FEQ ROW   divider FEQ COLUMN   listformat FEQ   listicons FEQ (lists)
//     drop FEQ   closedrop FEQ   (a DROPLIST's or COMBO's list)
//       (VAR the 1-based --var of a queue, ROW 1-based; a record's fields in order, then
//       a refresh of the window's controls, as a program's DISPLAY)
//     focus                  clipboard [set TEXT]
// A commands file is followed as it grows (--follow FILE is another name for --commands
// FILE; a --follow after --commands FILE changes nothing).
// Exit codes: 0 the window closed, 1 it did not open, 2 usage.
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/drop_control.h"
#include "runtime/controls/win32/list_control.h"
#include "runtime/controls/win32/sheet_control.h"
#include "runtime/core/layout_builder.h"
#include "runtime/core/queue.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/win32/threads.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/description_lookup.h"
#include "runtime/window/event_dispatch.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/gui_harness.h"
#include "runtime/window/win32/properties.h"
#include "runtime/window/win32/window_engine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tsl::window::win32;
namespace window = tsl::window;
namespace core = tsl::core;

// The notification code that carries a command line to the window's thread.
constexpr std::uint32_t kCommandNotify = 0x7C7;

// The description file stands in for the module's resource.
class FileSource final : public window::ResourceSource {
 public:
  FileSource(std::string module, std::vector<std::uint8_t> bytes)
      : m_name(window::ResourceNameOfModule(module)), m_bytes(std::move(bytes)) {}
  std::optional<window::ModuleId> ResourceInstance() override { return Own(); }
  std::vector<window::ModuleId> LoadedModules() override { return {Own()}; }
  std::optional<std::span<const std::uint8_t>> FindDescriptionResource(window::ModuleId,
                                                                       std::string_view name) override {
    if (lstrcmpiA(std::string(name).c_str(), m_name.c_str()) != 0) return std::nullopt;
    return std::span<const std::uint8_t>(m_bytes);
  }

 private:
  static window::ModuleId Own() { return reinterpret_cast<window::ModuleId>(GetModuleHandleA(nullptr)); }
  std::string m_name;
  std::vector<std::uint8_t> m_bytes;
};

struct Variable {
  bool text = false;
  bool real = false;
  std::int32_t number = 0;
  double real_number = 0;
  std::vector<char> chars;
  // A queue: its record's fields (0 for a long, else a string's size) and the queue.
  std::vector<std::uint32_t> fields;
  core::Queue* queue = nullptr;
  std::vector<std::uint8_t> layout;  // kept for the queue's life
  void* Address() {
    if (queue) return static_cast<void*>(&queue);
    if (real) return &real_number;
    return text ? static_cast<void*>(chars.data()) : static_cast<void*>(&number);
  }
};

// Writes bar-separated texts into a queue's record buffer, field by field: strings
// blank-padded (cut at their size), longs as numbers; fields not given are cleared.
void FillRecord(Variable& v, const std::string& texts) {
  std::uint8_t* p = core::QueueBuffer(v.queue);
  std::size_t start = 0;
  for (std::size_t f = 0; f < v.fields.size(); ++f) {
    std::string text;
    if (start <= texts.size()) {
      const std::size_t bar = texts.find('|', start);
      text = texts.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      start = bar == std::string::npos ? texts.size() + 1 : bar + 1;
    }
    if (v.fields[f] == 0) {
      const std::int32_t n = static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 10));
      std::memcpy(p, &n, sizeof n);
      p += sizeof n;
    } else {
      std::memset(p, ' ', v.fields[f]);
      std::memcpy(p, text.data(), std::min<std::size_t>(text.size(), v.fields[f]));
      p += v.fields[f];
    }
  }
}

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

void Print(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The list commands: queue changes (then a refresh, as a program's DISPLAY), a row's
// and a divider's place on the screen, and the format text a list gives back.
//   queue add VAR TEXT|...   queue put VAR ROW TEXT|...   queue delete VAR ROW
//   row FEQ ROW (0-based; its screen rectangle)   divider FEQ COLUMN (the screen x and
//   the header's height)   listformat FEQ   listicons FEQ (system icons as icons 1-4)
bool RunListCommand(const std::string& verb, std::istringstream& in, std::vector<Variable>& vars,
                    Window* window) {
  if (verb == "row" || verb == "divider" || verb == "listformat" || verb == "listicons") {
    std::int32_t feq = 0;
    int n = 0;
    in >> feq >> n;
    ControlObject* c = window->ControlByFeq(feq);
    const HWND list = c ? c->hwnd : nullptr;
    if (!list || !tsl::controls::win32::ListSelectionOf(list)) {
      Print("{\"error\":" + Json("no list " + std::to_string(feq)) + "}");
      return true;
    }
    if (verb == "listicons") {
      // Icon numbers 1 to 4 of the list's icon fields: information, warning, error and
      // the application's icon, from the system.
      std::vector<HICON> icons;
      for (LPCSTR id : {IDI_INFORMATION, IDI_WARNING, IDI_ERROR, IDI_APPLICATION})
        icons.push_back(LoadIconA(nullptr, id));
      tsl::controls::win32::SetListIcons(list, icons);
      Print("{\"listicons\":" + std::to_string(feq) + ",\"ok\":true}");
      return true;
    }
    if (verb == "listformat") {
      Print("{\"listformat\":" + std::to_string(feq) + ",\"value\":" +
            Json(tsl::controls::win32::ListFormatText(list)) + "}");
      return true;
    }
    RECT r{};
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    if (verb == "row") {
      const bool ok = tsl::controls::win32::ListRowRect(list, n, &r);
      Print("{\"row\":" + std::to_string(n) + ",\"ok\":" + (ok ? "true" : "false") + ",\"rect\":[" +
            std::to_string(r.left + origin.x) + "," + std::to_string(r.top + origin.y) + "," +
            std::to_string(r.right + origin.x) + "," + std::to_string(r.bottom + origin.y) + "]}");
      return true;
    }
    int x = 0;
    const bool ok = tsl::controls::win32::ListColumnRight(list, n, &x);
    Print("{\"divider\":" + std::to_string(n) + ",\"ok\":" + (ok ? "true" : "false") + ",\"x\":" +
          std::to_string(x + origin.x) + ",\"top\":" + std::to_string(origin.y) + ",\"header\":" +
          std::to_string(tsl::controls::win32::ListHeaderHeight(list)) + "}");
    return true;
  }
  if (verb != "queue") return false;
  std::string op;
  std::size_t var = 0;
  in >> op >> var;
  Variable* v = var >= 1 && var <= vars.size() ? &vars[var - 1] : nullptr;
  if (!v || !v->queue) {
    Print("{\"error\":" + Json("no queue variable " + std::to_string(var)) + "}");
    return true;
  }
  std::int32_t row = 0;
  if (op == "put" || op == "delete") in >> row;
  std::string texts;
  std::getline(in >> std::ws, texts);
  if (op == "add") {
    FillRecord(*v, texts);
    core::QueueAdd(v->queue);
  } else if ((op == "put" || op == "delete") && row >= 1 && row <= core::QueueRecords(v->queue)) {
    core::QueueGet(v->queue, row);
    if (op == "put") {
      FillRecord(*v, texts);
      core::QueuePut(v->queue);
    } else {
      core::QueueDelete(v->queue);
    }
  } else {
    Print("{\"error\":" + Json("bad queue command " + op + " " + std::to_string(row)) + "}");
    return true;
  }
  Display();
  Print("{\"queue\":" + Json(op) + ",\"var\":" + std::to_string(var) + ",\"records\":" +
        std::to_string(core::QueueRecords(v->queue)) + "}");
  return true;
}

std::string VariablesJson(std::vector<Variable>& vars) {
  std::string out = "[";
  for (std::size_t i = 0; i < vars.size(); ++i) {
    if (i) out += ",";
    Variable& v = vars[i];
    if (v.queue) {
      out += "{\"records\":" + std::to_string(core::QueueRecords(v.queue)) + "}";
    } else if (v.text) {
      std::string s(v.chars.begin(), v.chars.end());
      while (!s.empty() && s.back() == ' ') s.pop_back();
      out += Json(s);
    } else if (v.real) {
      char n[40];
      std::snprintf(n, sizeof n, "%.10g", v.real_number);
      out += n;
    } else {
      out += std::to_string(v.number);
    }
  }
  return out + "]";
}

std::string RectJson(RECT r, HWND from) {
  MapWindowPoints(from, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom) + "]";
}

// sheet FEQ: {"sheet":FEQ,"current":N,"tabs":[{"rect":[l,t,r,b]|null,"page":0|1},...],
// "arrows":[[back],[forward]]|null}, rectangles in screen coordinates.
bool RunSheetCommand(Window* window, const std::string& verb, std::istringstream& in) {
  if (verb != "sheet") return false;
  std::int32_t feq = 0;
  in >> feq;
  const ControlObject* sheet = window->ControlByFeq(feq);
  const tsl::controls::TabSheet* state = sheet ? tsl::controls::win32::SheetOf(sheet->hwnd) : nullptr;
  if (!state) {
    Print("{\"error\":\"no sheet " + std::to_string(feq) + "\"}");
    return true;
  }
  std::string tabs;
  int index = 0;
  for (const auto& c : window->Controls()) {
    if (c->container != sheet || c->kind != static_cast<std::uint8_t>(window::Kind::kTab)) continue;
    RECT r{};
    const bool shown = tsl::controls::win32::SheetTabRect(sheet->hwnd, index++, &r);
    if (!tabs.empty()) tabs += ",";
    tabs += "{\"rect\":" + (shown ? RectJson(r, sheet->hwnd) : std::string("null")) +
            ",\"page\":" + (IsWindowVisible(c->hwnd) ? "1" : "0") + "}";
  }
  RECT back{}, forward{};
  const std::string arrows =
      tsl::controls::win32::SheetArrowRects(sheet->hwnd, &back, &forward)
          ? "[" + RectJson(back, sheet->hwnd) + "," + RectJson(forward, sheet->hwnd) + "]"
          : std::string("null");
  Print("{\"sheet\":" + std::to_string(feq) + ",\"current\":" + std::to_string(state->current()) +
        ",\"tabs\":[" + tabs + "],\"arrows\":" + arrows + "}");
  return true;
}

// Drop-down commands: "drop FEQ" drops the list of a DROPLIST or COMBO (as Alt+Down
// would, with its events), "closedrop FEQ" closes it. The answer gives the popup's screen
// rectangle, so that a script can click its rows. False for other verbs.
bool DropCommand(const std::string& verb, std::istringstream& in, Window* window) {
  if (verb != "drop" && verb != "closedrop") return false;
  std::int32_t feq = 0;
  in >> feq;
  const ControlObject* c = window->ControlByFeq(feq);
  const HWND field = c ? c->hwnd : nullptr;
  const HWND popup = field ? tsl::controls::win32::DropListOf(field) : nullptr;
  RECT r{};
  if (popup) {
    if (verb == "drop") tsl::controls::win32::DropDown(field);
    else tsl::controls::win32::CloseDropDown(field);
    GetWindowRect(popup, &r);
  }
  const bool dropped = popup && tsl::controls::win32::IsDroppedDown(field);
  Print("{\"" + verb + "\":" + std::to_string(feq) + ",\"dropped\":" + (dropped ? "true" : "false") +
        ",\"rect\":[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
        std::to_string(r.right) + "," + std::to_string(r.bottom) + "]}");
  return true;
}

// ---- commands for scripts that type into entries --------------------------------------
// focus: the equate of the control holding the focus (0 none);
// clipboard: the clipboard's text; clipboard set TEXT: puts TEXT there.
bool RunEntryCommand(Window* w, const std::string& verb, std::istream& in) {
  if (verb == "focus") {
    const HWND focus = GetFocus();
    std::int32_t feq = 0;
    for (const auto& c : w->Controls())
      if (focus && c->hwnd == focus) feq = c->feq;
    Print("{\"focus\":" + std::to_string(feq) + "}");
    return true;
  }
  if (verb != "clipboard") return false;
  std::string sub, text;
  in >> sub;
  std::getline(in >> std::ws, text);
  if (sub == "set") {
    bool ok = false;
    if (OpenClipboard(w->hwnd)) {
      EmptyClipboard();
      if (HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* to = GlobalLock(data)) {
          std::memcpy(to, text.c_str(), text.size() + 1);
          GlobalUnlock(data);
          ok = SetClipboardData(CF_TEXT, data) != nullptr;
        }
        if (!ok) GlobalFree(data);
      }
      CloseClipboard();
    }
    Print(std::string("{\"clipboard set\":") + (ok ? "true" : "false") + "}");
    return true;
  }
  std::string got;
  if (OpenClipboard(w->hwnd)) {
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      if (const char* p = static_cast<const char*>(GlobalLock(data))) {
        got = p;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
  }
  Print("{\"clipboard\":" + Json(got) + "}");
  return true;
}

struct Probe {
  Window* window = nullptr;
  std::vector<Variable>* vars = nullptr;
  std::int32_t cycle_event = -1, cycle_field = 0;

  // Runs one command line; answers it.
  void Run(const std::string& line) {
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    if (verb == "get") {
      std::int32_t feq = 0, index = 0;
      std::string prop;
      in >> feq >> prop >> index;
      core::PushTextCopy(prop);
      GetProperty(feq, index, RefOf(window));
      Print("{\"get\":" + Json(prop) + ",\"feq\":" + std::to_string(feq) + ",\"value\":" +
            Json(core::PopString()) + "}");
    } else if (verb == "set") {
      std::int32_t feq = 0;
      std::string prop, value;
      in >> feq >> prop;
      std::getline(in >> std::ws, value);
      core::PushTextCopy(prop);
      core::PushTextCopy(value);
      SetProperty(feq, 0, RefOf(window));
      Print("{\"set\":" + Json(prop) + ",\"feq\":" + std::to_string(feq) + ",\"ok\":true}");
    } else if (verb == "select") {
      std::int32_t feq = 0;
      in >> feq;
      Select(feq);
      Print("{\"select\":" + std::to_string(feq) + ",\"ok\":true}");
    } else if (verb == "post") {
      std::uint32_t event = 0;
      std::int32_t feq = 0;
      in >> event >> feq;
      Post(event, feq);
      Print("{\"post\":" + std::to_string(event) + ",\"feq\":" + std::to_string(feq) + ",\"ok\":true}");
    } else if (verb == "cycle") {
      cycle_event = -1;
      cycle_field = 0;
      in >> cycle_event >> cycle_field;
      Print("{\"cycle\":" + std::to_string(cycle_event) + ",\"feq\":" + std::to_string(cycle_field) +
            ",\"ok\":true}");
    } else if (RunListCommand(verb, in, *vars, window)) {
    } else if (verb == "close") {
      PostMessageA(window->hwnd, WM_CLOSE, 0, 0);
      Print("{\"close\":true}");
    } else if (RunSheetCommand(window, verb, in)) {
    } else if (DropCommand(verb, in, window)) {
    } else if (RunEntryCommand(window, verb, in)) {
    } else if (!verb.empty()) {
      Print("{\"error\":" + Json("unknown command " + verb) + "}");
    }
  }

  int Body() {
    std::uint32_t code = 0;
    std::intptr_t parameter = 0;
    if (Notification(&code, nullptr, &parameter) && code == kCommandNotify) {
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(parameter));
      Run(*line);
      return window::kOutcomeNormal;
    }
    const std::uint32_t e = Event();
    const std::int32_t f = Field();
    const bool refuse = static_cast<std::int32_t>(e) == cycle_event && (cycle_field == 0 || cycle_field == f);
    Print("{\"event\":" + std::to_string(e) + ",\"field\":" + std::to_string(f) + ",\"vars\":" +
          VariablesJson(*vars) + (refuse ? ",\"cycle\":true" : "") + "}");
    return refuse ? window::kOutcomeCycle : window::kOutcomeNormal;
  }
};

int Usage() {
  std::fprintf(stderr,
               "usage: ctlprobe FILE MODULE LABEL [--var long=N | --var real=X | "
               "--var string[:SIZE]=TEXT | --var queue=long,string:SIZE,...]... "
               "[--commands FILE | --follow FILE]\n");
  return 2;
}

bool ParseVariable(const std::string& option, Variable& v) {
  const std::size_t eq = option.find('=');
  if (eq == std::string::npos) return false;
  std::string type = option.substr(0, eq);
  const std::string value = option.substr(eq + 1);
  if (type == "queue") {
    // FIELD,FIELD,...: long or string:SIZE.
    core::LayoutBuilder b;
    std::istringstream fields(value);
    std::string field;
    while (std::getline(fields, field, ',')) {
      if (field == "long") {
        b.Add(core::TypeCode::kLong);
        v.fields.push_back(0);
      } else if (field.rfind("string:", 0) == 0) {
        const std::uint32_t n = static_cast<std::uint32_t>(std::strtoul(field.c_str() + 7, nullptr, 10));
        if (n == 0 || n > 4096) return false;
        b.Add(core::TypeCode::kString, {}, core::FieldShape().Size(static_cast<std::int32_t>(n)));
        v.fields.push_back(n);
      } else {
        return false;
      }
    }
    if (v.fields.empty()) return false;
    v.layout = b.Build();
    v.queue = core::QueueNew(v.layout.data());
    return v.queue != nullptr;
  }
  std::size_t size = 20;
  if (const std::size_t colon = type.find(':'); colon != std::string::npos) {
    size = static_cast<std::size_t>(std::strtoul(type.c_str() + colon + 1, nullptr, 10));
    type.resize(colon);
  }
  if (type == "long") {
    v.number = static_cast<std::int32_t>(std::strtol(value.c_str(), nullptr, 10));
    return true;
  }
  if (type == "real") {
    v.real = true;
    v.real_number = std::strtod(value.c_str(), nullptr);
    return true;
  }
  if (type != "string" || size == 0 || size > 4096) return false;
  v.text = true;
  v.chars.assign(size, ' ');
  std::memcpy(v.chars.data(), value.data(), std::min(size, value.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string file = argv[1], module = argv[2], label = argv[3];
  std::vector<Variable> vars;
  std::string commands_file;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--var") == 0 && i + 1 < argc) {
      Variable v;
      if (!ParseVariable(argv[++i], v)) return Usage();
      vars.push_back(std::move(v));
    } else if ((std::strcmp(argv[i], "--commands") == 0 || std::strcmp(argv[i], "--follow") == 0) &&
               i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
      commands_file = argv[++i];
    } else if (std::strcmp(argv[i], "--follow") == 0 && !commands_file.empty()) {
      // The file given by --commands is followed anyway.
    } else {
      return Usage();
    }
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "ctlprobe: cannot read %s\n", file.c_str());
    return 2;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  testing::StartGuiRuntime();
  tsl::controls::win32::StartControls();
  FileSource source(module, std::move(bytes));
  window::SetResourceSource(&source);

  std::vector<void*> uses;
  for (Variable& v : vars) uses.push_back(v.Address());
  std::unique_ptr<Window> w = DeclareWindow(module, label, uses);
  OpenWindow(w.get());
  if (!w->hwnd) {
    Print("{\"error\":\"the window did not open\"}");
    return 1;
  }

  // Commands are read on a thread of their own and handed to the window's thread.
  const int thread = tsl::core::win32::ThreadNumber();
  std::thread reader([commands_file, thread] {
    auto hand_over = [thread](std::string line) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Notify(kCommandNotify, thread, reinterpret_cast<std::intptr_t>(new std::string(std::move(line))));
    };
    if (commands_file.empty()) {
      std::string line;
      while (std::getline(std::cin, line)) hand_over(line);
      return;
    }
    // A file is followed as it grows (a script appends commands while the window is
    // open); only whole lines are handed over.
    HANDLE file = CreateFileA(commands_file.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::string pending;
    char chunk[4096];
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(file, chunk, sizeof chunk, &n, nullptr) || n == 0) {
        Sleep(50);
        continue;
      }
      pending.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        hand_over(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
  });
  reader.detach();

  Probe probe;
  probe.window = w.get();
  probe.vars = &vars;
  Accept([&probe] { return probe.Body(); });
  CloseWindow(w.get());
  window::SetResourceSource(nullptr);
  std::fflush(stdout);
  // The reader may still wait on standard input; the process ends here regardless.
  ExitProcess(0);
}
