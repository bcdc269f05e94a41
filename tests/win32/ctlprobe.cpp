// ctlprobe: opens one window from a compiled description file with variables bound from
// the command line, prints one JSON line per event (code, field, every variable after the
// body) and runs commands on the window's thread, answering each in JSON. For scripts
// that drive controls with real input. Win32 console program.
//
//   ctlprobe FILE MODULE LABEL [--var TYPE[:SIZE]=VALUE]... [--commands FILE]
//     TYPE long, real (8 bytes) or string (SIZE characters, blank-padded; default 20)
//   commands (standard input, or the file), one per line:
//     get FEQ PROP [INDEX]   set FEQ PROP VALUE   select FEQ   post EVENT FEQ
//     cycle EVENT [FEQ]      close
//     focus                  clipboard [set TEXT]
//   --follow: keep reading the commands file as a script appends to it.
// Exit codes: 0 the window closed, 1 it did not open, 2 usage.
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/core/string_stack.h"
#include "runtime/core/win32/threads.h"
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
  void* Address() {
    if (real) return &real_number;
    return text ? static_cast<void*>(chars.data()) : static_cast<void*>(&number);
  }
};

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

std::string VariablesJson(std::vector<Variable>& vars) {
  std::string out = "[";
  for (std::size_t i = 0; i < vars.size(); ++i) {
    if (i) out += ",";
    Variable& v = vars[i];
    if (v.text) {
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

void Print(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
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
    } else if (verb == "close") {
      PostMessageA(window->hwnd, WM_CLOSE, 0, 0);
      Print("{\"close\":true}");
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
               "usage: ctlprobe FILE MODULE LABEL [--var long=N | --var real=X | --var string[:SIZE]=TEXT]... "
               "[--commands FILE [--follow]]\n");
  return 2;
}

bool ParseVariable(const std::string& option, Variable& v) {
  const std::size_t eq = option.find('=');
  if (eq == std::string::npos) return false;
  std::string type = option.substr(0, eq);
  const std::string value = option.substr(eq + 1);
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
  bool follow = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--var") == 0 && i + 1 < argc) {
      Variable v;
      if (!ParseVariable(argv[++i], v)) return Usage();
      vars.push_back(std::move(v));
    } else if (std::strcmp(argv[i], "--commands") == 0 && i + 1 < argc) {
      commands_file = argv[++i];
    } else if (std::strcmp(argv[i], "--follow") == 0) {
      follow = true;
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
  std::thread reader([commands_file, follow, thread] {
    const auto send = [thread](std::string line) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Notify(kCommandNotify, thread, reinterpret_cast<std::intptr_t>(new std::string(line)));
    };
    if (follow && !commands_file.empty()) {
      // Following a file: it is opened afresh at each look, read from where the last
      // complete line ended; a line without its end waits for the rest.
      std::streamoff done = 0;
      for (;;) {
        std::ifstream f(commands_file, std::ios::binary);
        f.seekg(done);
        std::string more((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::size_t from = 0;
        for (std::size_t nl; (nl = more.find('\n', from)) != std::string::npos; from = nl + 1)
          send(more.substr(from, nl - from));
        done += static_cast<std::streamoff>(from);
        Sleep(50);
      }
    }
    std::ifstream file_in;
    std::istream* src = &std::cin;
    if (!commands_file.empty()) {
      file_in.open(commands_file);
      src = &file_in;
    }
    std::string line;
    while (std::getline(*src, line)) send(line);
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
