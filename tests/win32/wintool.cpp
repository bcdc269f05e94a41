// Test helper for scripts that drive a program under Wine from outside: lists a
// process's windows, waits for windows to appear or go, reads window properties and
// posts messages. Win32 console program; X tools cannot see Wine's windows, this can.
//
//   wintool tree [SCOPE] [--json]            every window of the scope, recursively
//   wintool wait PRED... [SCOPE] [--timeout MS]
//   wintool wait CAPTION [TIMEOUT_MS]        (short form: caption=CAPTION)
//   wintool close CAPTION                    posts WM_CLOSE to that top-level window
//   wintool prop HWND NAME                   prints GetProp's value
//   wintool sys HWND min|max|restore|close   posts the WM_SYSCOMMAND
//   wintool post HWND MSG WPARAM LPARAM      MSG a number or a name (WM_APP+2)
//
// SCOPE is --pid PID (the Windows process id), --exe NAME (every process of that
// executable) or --caption TEXT (the processes owning a top-level window with that
// text); without one, every window on the desktop. Predicates: caption=TEXT (exact),
// class=PREFIX, id=N, and gone (wait until no window matches the others). A window
// matches once it is visible, its parents included. wait prints the first match's
// handle. Exit codes: 0 done, 1 not found / timed out / refused, 2 bad usage.
#include "runtime/core/win32/windows_api.h"

#include <tlhelp32.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// A window whose thread does not answer WM_GETTEXT in this time is listed without
// its text, so that one hung program cannot stop the listing.
constexpr UINT kTextTimeoutMs = 500;
constexpr DWORD kPollMs = 50;
constexpr DWORD kDefaultWaitMs = 20000;

const char kUsage[] =
    "usage: wintool tree [--pid PID | --exe NAME | --caption TEXT] [--json]\n"
    "       wintool wait PREDICATE... [--pid|--exe|--caption ...] [--timeout MS]\n"
    "         predicates: caption=TEXT  class=PREFIX  id=N  gone\n"
    "       wintool wait CAPTION [TIMEOUT_MS]\n"
    "       wintool close CAPTION\n"
    "       wintool prop HWND NAME\n"
    "       wintool sys HWND min|max|restore|close\n"
    "       wintool post HWND MSG WPARAM LPARAM\n"
    "       wintool ctl CAPTION FEQ\n";

int Usage(const char* why) {
  if (why) std::fprintf(stderr, "wintool: %s\n", why);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

bool ParseNumber(const char* s, long long* out) {
  if (!s || !*s) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s, &end, 0);
  if (errno != 0 || *end != '\0') {
    // Handles print as 0x followed by up to 16 digits, beyond strtoll's range on a
    // 64-bit build: read those unsigned.
    errno = 0;
    unsigned long long u = std::strtoull(s, &end, 0);
    if (errno != 0 || *end != '\0' || s[0] == '-') return false;
    v = static_cast<long long>(u);
  }
  *out = v;
  return true;
}

bool ParseHwnd(const char* s, HWND* out) {
  long long v = 0;
  if (!ParseNumber(s, &v) || v == 0) return false;
  *out = reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
  return true;
}

std::string Hex(uintptr_t v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "0x%08llx", static_cast<unsigned long long>(v));
  return buf;
}

// ---------------------------------------------------------------------------------
// Window data

struct WindowText {
  bool answered = false;
  std::string text;
};

// Asked in UTF-16 and converted here: Wine's SendMessageTimeoutA converts the text
// messages through a path that reports a timed-out WM_GETTEXTLENGTH as answered and
// then waits for WM_GETTEXT without any limit.
WindowText GetText(HWND hwnd) {
  WindowText t;
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                           kTextTimeoutMs, &length)) {
    return t;
  }
  std::vector<wchar_t> buf(static_cast<size_t>(length) + 2, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()),
                           SMTO_ABORTIFHUNG | SMTO_BLOCK, kTextTimeoutMs, &copied)) {
    return t;
  }
  buf.back() = L'\0';
  t.answered = true;
  int n = WideCharToMultiByte(CP_ACP, 0, buf.data(), -1, nullptr, 0, nullptr, nullptr);
  if (n > 1) {
    std::vector<char> ansi(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, 0, buf.data(), -1, ansi.data(), n, nullptr, nullptr);
    t.text = ansi.data();
  }
  return t;
}

struct WindowInfo {
  HWND hwnd = nullptr;
  HWND parent = nullptr;
  int depth = 0;
  std::string class_name;
  LONG_PTR id = 0;
  DWORD style = 0;
  DWORD exstyle = 0;
  RECT rect{};
  DWORD thread_id = 0;
  DWORD process_id = 0;
  bool visible = false;
  WindowText text;
};

WindowInfo Describe(HWND hwnd, int depth, bool with_text) {
  WindowInfo w;
  w.hwnd = hwnd;
  w.depth = depth;
  w.parent = GetAncestor(hwnd, GA_PARENT);
  char cls[256] = {};
  GetClassNameA(hwnd, cls, sizeof(cls));
  w.class_name = cls;
  w.style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
  w.exstyle = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE));
  // Only child windows have ids; a top-level window's slot holds its menu.
  w.id = (w.style & WS_CHILD) ? GetWindowLongPtrA(hwnd, GWLP_ID) : 0;
  GetWindowRect(hwnd, &w.rect);
  w.thread_id = GetWindowThreadProcessId(hwnd, &w.process_id);
  w.visible = IsWindowVisible(hwnd) != FALSE;
  if (with_text) w.text = GetText(hwnd);
  return w;
}

// Which windows to look at: every one, or those of some processes.
struct Scope {
  bool all = true;
  std::vector<DWORD> pids;

  bool Contains(HWND hwnd) const {
    if (all) return true;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    for (DWORD p : pids) {
      if (p == pid) return true;
    }
    return false;
  }
};

BOOL CALLBACK CollectTopLevel(HWND hwnd, LPARAM out) {
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> list;
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&list));
  return list;
}

void AddWithChildren(HWND hwnd, int depth, bool with_text, std::vector<WindowInfo>* out) {
  out->push_back(Describe(hwnd, depth, with_text));
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    AddWithChildren(c, depth + 1, with_text, out);
  }
}

// Every window of the scope: each top-level window in Z order, followed by its
// children, depth first.
std::vector<WindowInfo> ListWindows(const Scope& scope, bool with_text) {
  std::vector<WindowInfo> list;
  for (HWND top : TopLevelWindows()) {
    if (scope.Contains(top)) AddWithChildren(top, 0, with_text, &list);
  }
  return list;
}

std::string BaseName(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  const char* fwd = std::strrchr(path, '/');
  if (fwd && (!slash || fwd > slash)) slash = fwd;
  return slash ? slash + 1 : path;
}

std::vector<DWORD> ProcessesOfExe(const char* exe) {
  std::vector<DWORD> pids;
  std::string want = BaseName(exe);
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return pids;
  PROCESSENTRY32 pe{};
  pe.dwSize = sizeof(pe);
  for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe)) {
    if (lstrcmpiA(BaseName(pe.szExeFile).c_str(), want.c_str()) == 0) {
      pids.push_back(pe.th32ProcessID);
    }
  }
  CloseHandle(snap);
  return pids;
}

std::vector<DWORD> ProcessesWithCaption(const char* caption) {
  std::vector<DWORD> pids;
  for (HWND top : TopLevelWindows()) {
    WindowText t = GetText(top);
    if (t.answered && t.text == caption) {
      DWORD pid = 0;
      GetWindowThreadProcessId(top, &pid);
      pids.push_back(pid);
    }
  }
  return pids;
}

// Resolves the scope options; the processes are looked up again on every call, since
// a program waited for may not have started yet.
struct ScopeOption {
  const char* pid = nullptr;
  const char* exe = nullptr;
  const char* caption = nullptr;

  bool Given() const { return pid || exe || caption; }

  Scope Resolve() const {
    Scope s;
    if (!Given()) return s;
    s.all = false;
    if (pid) {
      long long v = 0;
      ParseNumber(pid, &v);
      s.pids.push_back(static_cast<DWORD>(v));
    } else if (exe) {
      s.pids = ProcessesOfExe(exe);
    } else {
      s.pids = ProcessesWithCaption(caption);
    }
    return s;
  }
};

// Takes --pid/--exe/--caption and their value at argv[*i]; false if argv[*i] is none.
bool TakeScopeOption(int argc, char** argv, int* i, ScopeOption* scope, const char** error) {
  const char* a = argv[*i];
  const char** slot = nullptr;
  if (std::strcmp(a, "--pid") == 0) slot = &scope->pid;
  if (std::strcmp(a, "--exe") == 0) slot = &scope->exe;
  if (std::strcmp(a, "--caption") == 0) slot = &scope->caption;
  if (!slot) return false;
  if (*i + 1 >= argc) {
    *error = "an option needs a value";
    return true;
  }
  if (scope->Given()) {
    *error = "give one of --pid, --exe, --caption";
    return true;
  }
  *slot = argv[++*i];
  long long v = 0;
  if (slot == &scope->pid && !ParseNumber(*slot, &v)) *error = "--pid needs a number";
  return true;
}

// ---------------------------------------------------------------------------------
// tree

// The window text as one line: quotes, backslashes and control characters escaped.
std::string QuoteText(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// A JSON string; the text is in the ANSI code page, so it is widened first.
std::string JsonString(const std::string& s) {
  std::string out = "\"";
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  for (wchar_t c : w) {
    if (c == L'"' || c == L'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out + "\"";
}

void PrintLine(const WindowInfo& w) {
  std::printf("%*sdepth=%d hwnd=%s class=%s id=%ld style=0x%08lx exstyle=0x%08lx "
              "rect=%ld,%ld,%ld,%ld tid=%lu pid=%lu visible=%d text=%s\n",
              2 * w.depth, "", w.depth, Hex(reinterpret_cast<uintptr_t>(w.hwnd)).c_str(),
              w.class_name.c_str(), static_cast<long>(w.id),
              static_cast<unsigned long>(w.style), static_cast<unsigned long>(w.exstyle),
              w.rect.left, w.rect.top, w.rect.right, w.rect.bottom,
              static_cast<unsigned long>(w.thread_id), static_cast<unsigned long>(w.process_id),
              w.visible ? 1 : 0, w.text.answered ? QuoteText(w.text.text).c_str() : "(no answer)");
}

void PrintJson(const std::vector<WindowInfo>& list) {
  std::printf("[");
  for (size_t i = 0; i < list.size(); ++i) {
    const WindowInfo& w = list[i];
    std::printf(
        "%s\n  {\"depth\": %d, \"hwnd\": \"%s\", \"parent\": \"%s\", \"class\": %s, "
        "\"id\": %ld, \"style\": %lu, \"exstyle\": %lu, "
        "\"rect\": [%ld, %ld, %ld, %ld], \"thread\": %lu, \"pid\": %lu, \"visible\": %s, "
        "\"text\": %s}",
        i ? "," : "", w.depth, Hex(reinterpret_cast<uintptr_t>(w.hwnd)).c_str(),
        Hex(reinterpret_cast<uintptr_t>(w.parent)).c_str(), JsonString(w.class_name).c_str(),
        static_cast<long>(w.id), static_cast<unsigned long>(w.style),
        static_cast<unsigned long>(w.exstyle), w.rect.left, w.rect.top, w.rect.right,
        w.rect.bottom, static_cast<unsigned long>(w.thread_id),
        static_cast<unsigned long>(w.process_id), w.visible ? "true" : "false",
        w.text.answered ? JsonString(w.text.text).c_str() : "null");
  }
  std::printf("\n]\n");
}

int Tree(int argc, char** argv) {
  ScopeOption scope;
  bool json = false;
  for (int i = 2; i < argc; ++i) {
    const char* error = nullptr;
    if (TakeScopeOption(argc, argv, &i, &scope, &error)) {
      if (error) return Usage(error);
    } else if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else {
      return Usage("tree: unknown argument");
    }
  }
  std::vector<WindowInfo> list = ListWindows(scope.Resolve(), true);
  if (json) {
    PrintJson(list);
  } else {
    for (const WindowInfo& w : list) PrintLine(w);
  }
  std::fflush(stdout);
  return list.empty() ? kExitFailed : kExitOk;
}

// ---------------------------------------------------------------------------------
// wait

struct Predicate {
  const char* caption = nullptr;
  const char* class_prefix = nullptr;
  bool has_id = false;
  long long id = 0;
  bool gone = false;

  bool NeedsText() const { return caption != nullptr; }

  bool Matches(const WindowInfo& w) const {
    if (!w.visible) return false;
    if (class_prefix &&
        w.class_name.compare(0, std::strlen(class_prefix), class_prefix) != 0) {
      return false;
    }
    if (has_id && (!(w.style & WS_CHILD) || w.id != id)) return false;
    if (caption && !(w.text.answered && w.text.text == caption)) return false;
    return true;
  }
};

int Wait(int argc, char** argv) {
  Predicate pred;
  ScopeOption scope;
  DWORD timeout = kDefaultWaitMs;
  bool any_predicate = false;
  int positional = 0;
  for (int i = 2; i < argc; ++i) {
    const char* a = argv[i];
    const char* error = nullptr;
    if (TakeScopeOption(argc, argv, &i, &scope, &error)) {
      if (error) return Usage(error);
    } else if (std::strcmp(a, "--timeout") == 0) {
      long long v = 0;
      if (i + 1 >= argc || !ParseNumber(argv[++i], &v) || v < 0) {
        return Usage("--timeout needs a number of milliseconds");
      }
      timeout = static_cast<DWORD>(v);
    } else if (std::strncmp(a, "caption=", 8) == 0) {
      pred.caption = a + 8;
      any_predicate = true;
    } else if (std::strncmp(a, "class=", 6) == 0) {
      pred.class_prefix = a + 6;
      any_predicate = true;
    } else if (std::strncmp(a, "id=", 3) == 0) {
      if (!ParseNumber(a + 3, &pred.id)) return Usage("id= needs a number");
      pred.has_id = true;
      any_predicate = true;
    } else if (std::strcmp(a, "gone") == 0) {
      pred.gone = true;
    } else if (positional == 0 && !any_predicate && a[0] != '-') {
      // The short form: wait CAPTION [TIMEOUT_MS].
      pred.caption = a;
      any_predicate = true;
      positional = 1;
    } else if (positional == 1) {
      long long v = 0;
      if (!ParseNumber(a, &v) || v < 0) return Usage("wait: bad time-out");
      timeout = static_cast<DWORD>(v);
      positional = 2;
    } else {
      return Usage("wait: unknown argument");
    }
  }
  if (!any_predicate && !(pred.gone && scope.Given())) {
    return Usage("wait needs a predicate (or gone with a scope)");
  }
  DWORD start = GetTickCount();
  for (;;) {
    HWND found = nullptr;
    for (const WindowInfo& w : ListWindows(scope.Resolve(), pred.NeedsText())) {
      if (pred.Matches(w)) {
        found = w.hwnd;
        break;
      }
    }
    if (pred.gone ? found == nullptr : found != nullptr) {
      if (found) std::printf("%s\n", Hex(reinterpret_cast<uintptr_t>(found)).c_str());
      std::fflush(stdout);
      return kExitOk;
    }
    if (GetTickCount() - start >= timeout) return kExitFailed;
    Sleep(kPollMs);
  }
}

// ---------------------------------------------------------------------------------
// close, prop, sys, post

int Close(int argc, char** argv) {
  if (argc != 3) return Usage("close takes one caption");
  HWND w = FindWindowA(nullptr, argv[2]);
  if (!w) return kExitFailed;
  return PostMessageA(w, WM_CLOSE, 0, 0) ? kExitOk : kExitFailed;
}

int Prop(int argc, char** argv) {
  HWND hwnd = nullptr;
  if (argc != 4 || !ParseHwnd(argv[2], &hwnd)) return Usage("prop takes HWND NAME");
  if (!IsWindow(hwnd)) return kExitFailed;
  HANDLE v = GetPropA(hwnd, argv[3]);
  if (!v) return kExitFailed;
  std::printf("%s\n", Hex(reinterpret_cast<uintptr_t>(v)).c_str());
  return kExitOk;
}

struct NamedValue {
  const char* name;
  UINT value;
};

constexpr NamedValue kSysCommands[] = {
    {"min", SC_MINIMIZE}, {"max", SC_MAXIMIZE}, {"restore", SC_RESTORE}, {"close", SC_CLOSE}};

int Sys(int argc, char** argv) {
  HWND hwnd = nullptr;
  if (argc != 4 || !ParseHwnd(argv[2], &hwnd)) return Usage("sys takes HWND COMMAND");
  for (const NamedValue& c : kSysCommands) {
    if (std::strcmp(argv[3], c.name) == 0) {
      if (!IsWindow(hwnd)) return kExitFailed;
      return PostMessageA(hwnd, WM_SYSCOMMAND, c.value, 0) ? kExitOk : kExitFailed;
    }
  }
  return Usage("sys: the command is min, max, restore or close");
}

constexpr NamedValue kMessages[] = {
    {"WM_NULL", WM_NULL},           {"WM_CLOSE", WM_CLOSE},
    {"WM_QUIT", WM_QUIT},           {"WM_COMMAND", WM_COMMAND},
    {"WM_SYSCOMMAND", WM_SYSCOMMAND}, {"WM_TIMER", WM_TIMER},
    {"WM_KEYDOWN", WM_KEYDOWN},     {"WM_KEYUP", WM_KEYUP},
    {"WM_CHAR", WM_CHAR},           {"WM_LBUTTONDOWN", WM_LBUTTONDOWN},
    {"WM_LBUTTONUP", WM_LBUTTONUP}, {"WM_RBUTTONDOWN", WM_RBUTTONDOWN},
    {"WM_RBUTTONUP", WM_RBUTTONUP}, {"WM_USER", WM_USER},
    {"WM_APP", WM_APP},
};

// A message number, a name from the table, or NAME+N.
bool ParseMessage(const char* s, UINT* out) {
  long long v = 0;
  if (ParseNumber(s, &v)) {
    if (v < 0 || v > 0xFFFFFFFFll) return false;
    *out = static_cast<UINT>(v);
    return true;
  }
  std::string text = s;
  long long offset = 0;
  size_t plus = text.find('+');
  if (plus != std::string::npos) {
    if (!ParseNumber(text.c_str() + plus + 1, &offset) || offset < 0) return false;
    text.resize(plus);
  }
  for (const NamedValue& m : kMessages) {
    if (text == m.name) {
      *out = m.value + static_cast<UINT>(offset);
      return true;
    }
  }
  return false;
}

int Post(int argc, char** argv) {
  HWND hwnd = nullptr;
  UINT msg = 0;
  long long wp = 0, lp = 0;
  if (argc != 6 || !ParseHwnd(argv[2], &hwnd) || !ParseMessage(argv[3], &msg) ||
      !ParseNumber(argv[4], &wp) || !ParseNumber(argv[5], &lp)) {
    return Usage("post takes HWND MSG WPARAM LPARAM");
  }
  if (!IsWindow(hwnd)) return kExitFailed;
  return PostMessageA(hwnd, msg, static_cast<WPARAM>(wp), static_cast<LPARAM>(lp))
             ? kExitOk
             : kExitFailed;
}

// ---------------------------------------------------------------------------------
// ctl: one engine control of a window, by its field equate (native id = FEQ + 0x4000)

struct ControlSearch {
  int id;
  HWND found;
};

BOOL CALLBACK FindById(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<ControlSearch*>(lp);
  if (GetDlgCtrlID(hwnd) == s->id) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

struct CaptionSearch {
  std::string caption;
  HWND found;
};

BOOL CALLBACK FindChildByCaption(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<CaptionSearch*>(lp);
  const WindowText t = GetText(hwnd);
  if (t.answered && t.text == s->caption) {
    s->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK FindTopByCaption(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<CaptionSearch*>(lp);
  EnumChildWindows(hwnd, FindChildByCaption, lp);
  return s->found ? FALSE : TRUE;
}

// The window with this caption: a top-level one, else one inside another (an MDI child).
HWND WindowByCaption(const std::string& caption) {
  if (HWND w = FindWindowA(nullptr, caption.c_str())) return w;
  CaptionSearch s{caption, nullptr};
  EnumWindows(FindTopByCaption, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

int Ctl(int argc, char** argv) {
  long long feq = 0;
  if (argc != 4 || !ParseNumber(argv[3], &feq)) return Usage("ctl takes CAPTION FEQ");
  HWND w = WindowByCaption(argv[2]);
  if (!w) return kExitFailed;
  ControlSearch s{static_cast<int>((feq + 0x4000) & 0xFFFF), nullptr};
  EnumChildWindows(w, FindById, reinterpret_cast<LPARAM>(&s));
  if (!s.found) return kExitFailed;
  char cls[256] = "";
  GetClassNameA(s.found, cls, sizeof cls);
  RECT r{};
  GetWindowRect(s.found, &r);
  DWORD_PTR checked = 0;
  if (!SendMessageTimeoutA(s.found, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                           kTextTimeoutMs, &checked))
    checked = 0;
  const WindowText t = GetText(s.found);
  std::printf("{\"hwnd\":\"%s\",\"class\":%s,\"style\":\"0x%08lx\",\"exstyle\":\"0x%08lx\","
              "\"rect\":[%ld,%ld,%ld,%ld],\"text\":%s,\"visible\":%s,\"checked\":%lu}\n",
              Hex(reinterpret_cast<uintptr_t>(s.found)).c_str(), JsonString(cls).c_str(),
              static_cast<unsigned long>(GetWindowLongA(s.found, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongA(s.found, GWL_EXSTYLE)), r.left, r.top,
              r.right, r.bottom, t.answered ? JsonString(t.text).c_str() : "null",
              IsWindowVisible(s.found) ? "true" : "false", static_cast<unsigned long>(checked));
  return kExitOk;
}

struct Command {
  const char* name;
  int (*run)(int, char**);
};

constexpr Command kCommands[] = {{"tree", Tree}, {"wait", Wait}, {"close", Close},
                                 {"prop", Prop}, {"sys", Sys},   {"post", Post},
                                 {"ctl", Ctl}};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(nullptr);
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[1], c.name) == 0) return c.run(argc, argv);
  }
  return Usage("unknown command");
}
