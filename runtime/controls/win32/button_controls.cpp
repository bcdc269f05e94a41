// Buttons, check boxes, radio buttons, option groups and group boxes. Win32.
#include "runtime/controls/win32/button_controls.h"

#include "runtime/controls/button_rules.h"
#include "runtime/controls/choice_binding.h"
#include "runtime/controls/win32/control_behaviour.h"
#include "runtime/controls/win32/control_classes.h"
#include "runtime/controls/win32/control_kinds.h"
#include "runtime/controls/win32/entry_control.h"
#include "runtime/controls/win32/visual_styles.h"
#include "runtime/images/image_registry.h"
#include "runtime/images/win32/icon_image.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/font_description.h"
#include "runtime/window/win32/control_object.h"
#include "runtime/window/win32/event_loop.h"
#include "runtime/window/win32/native_fonts.h"
#include "runtime/window/win32/window_engine.h"
#include "runtime/window/window_style.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace tsl::controls::win32 {
namespace {

using window::Kind;
namespace attr = window::control_attr;

// Timer identifier for the IMM auto-repeat. It is set and killed on the button's own window, so
// each button has at most one repeat timer.
constexpr UINT_PTR kRepeatTimer = 1;
// Bits of the record's flags byte, read at creation. DEFAULT asks for the window's default button,
// and REQUIRED makes a press wait for unsatisfied required fields.
constexpr std::uint8_t kFlagDefault = 0x01;
constexpr std::uint8_t kFlagRequired = 0x02;

constexpr std::uint8_t KindByte(Kind k) { return static_cast<std::uint8_t>(k); }
bool IsKind(const ControlObject& c, Kind k) { return c.kind == KindByte(k); }

// BUTTON, CHECK and RADIO.
class ButtonState final : public ControlObject::KindState {
 public:
  // The state owns the icon that SetUpIcon loaded and destroys it together with the control's
  // state.
  ~ButtonState() override {
    if (icon) DestroyIcon(icon);
  }
  ButtonKind kind = ButtonKind::kButton;
  HICON icon = nullptr;
  bool required = false;
  std::int32_t std_action = 0;
  std::uint32_t delay_ms = 0, repeat_ms = 0;
  // Present only between a press and a release of an IMM button. BM_SETSTATE creates it on a press
  // and resets it on release; WM_DESTROY resets it too.
  std::optional<AutoRepeat> repeat;
  bool default_look = false;
  bool hot = false;                   // the mouse is over it (FLAT and TRN buttons)
  CheckTexts texts;                   // CHECK
  bool read_only = false;             // CHECK
  // Raised while the engine sets the native check itself, so the message hooks pass that
  // BM_SETCHECK on instead of treating it as the user's change.
  bool syncing = false;               // the engine sets the native check itself
  // Unset when the record's value text is empty; RadioValue then falls back to the radio's text.
  std::optional<std::string> value;   // RADIO
  std::string extend;
};

// OPTION and GROUP.
class GroupState final : public ControlObject::KindState {
 public:
  // An index into the order that RadiosOf returns, or kNoChoice when no radio is chosen.
  int selected = kNoChoice;  // index among the option's radios
  bool read_only = false;
  // -1 stands for the font's own colour. PaintGroupBox also treats the system button and window
  // text colours as no colour of its own.
  std::int32_t text_colour = -1;  // the font's colour
  std::string extend;
};

// Null when the control has no kind state or one of the other class. Callers either check the
// result or use controls already filtered by kind.
ButtonState* ButtonOf(const ControlObject& c) { return dynamic_cast<ButtonState*>(c.kind_state.get()); }
GroupState* GroupOf(const ControlObject& c) { return dynamic_cast<GroupState*>(c.kind_state.get()); }

// ---- option groups ---------------------------------------------------------------------

// A radio being created is not yet among the window's controls; it joins as the last.
thread_local ControlObject* t_arriving_radio = nullptr;

// Collects the radios whose container is this option, in the window's control order. The radio
// being created is appended once at the end, because it is not yet among the window's controls. An
// option with no window has no radios.
std::vector<ControlObject*> RadiosOf(const ControlObject& option) {
  std::vector<ControlObject*> radios;
  if (!option.window) return radios;
  for (const auto& c : option.window->Controls())
    if (c->container == &option && IsKind(*c, Kind::kRadio) && ButtonOf(*c)) radios.push_back(c.get());
  if (t_arriving_radio && t_arriving_radio->container == &option &&
      std::find(radios.begin(), radios.end(), t_arriving_radio) == radios.end())
    radios.push_back(t_arriving_radio);
  return radios;
}

std::vector<RadioChoice> ChoicesOf(const std::vector<ControlObject*>& radios) {
  std::vector<RadioChoice> out;
  // Each choice carries the radio's value (possibly unset), its text and whether it is SKIP, which
  // the choice and tab-stop rules consult.
  for (ControlObject* r : radios)
    out.push_back({ButtonOf(*r)->value, r->text, (r->attributes & attr::kSkip) != 0});
  return out;
}

ControlObject* OptionOf(const ControlObject& radio) {
  ControlObject* o = radio.container;
  // A radio outside an OPTION, or inside one without group state, has no option. Its callers then
  // fall back to default handling or report no choice.
  return (o && IsKind(*o, Kind::kOption) && GroupOf(*o)) ? o : nullptr;
}

// Native checks and tab stops follow the option's choice.
void ShowChoice(ControlObject& option) {
  GroupState* g = GroupOf(option);
  const auto radios = RadiosOf(option);
  const auto choices = ChoicesOf(radios);
  // Only radios with a native window are touched. The chosen radio is checked and the rest are
  // unchecked, and the tab stop follows RadioTabStop.
  for (int i = 0; i < static_cast<int>(radios.size()); ++i) {
    ControlObject& r = *radios[i];
    if (!r.hwnd) continue;
    ButtonState* b = ButtonOf(r);
    // The flag is raised only around the engine's own BM_SETCHECK, so RadioMessage lets that
    // message through without choosing again.
    b->syncing = true;
    CallBaseProc(r.hwnd, BM_SETCHECK, i == g->selected ? BST_CHECKED : BST_UNCHECKED, 0);
    b->syncing = false;
    LONG style = GetWindowLongA(r.hwnd, GWL_STYLE);
    style = RadioTabStop(choices, i, g->selected) ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
    SetWindowLongA(r.hwnd, GWL_STYLE, style);
  }
}

// A radio was chosen (by the user or the program): Accepted for the option when the
// choice changes, then the variable, checks and tab stops.
void Choose(ControlObject& option, int index, bool post) {
  GroupState* g = GroupOf(option);
  // Choosing the current radio again posts nothing and writes nothing. The checks are still shown
  // again, because the native radios may have moved their checks.
  if (index == g->selected) {
    ShowChoice(option);
    return;
  }
  g->selected = index;
  // Accepted is posted before the variable is stored and the checks are redrawn.
  if (post) PostFieldEvent(option, kEventAccepted);
  SyncToVariable(option);
  ShowChoice(option);
}

// ---- the default button ----------------------------------------------------------------

DefaultEligibility EligibilityOf(const ControlObject& c) {
  DefaultEligibility e;
  // Eligibility comes from three things: the control's SKIP, its window being a toolbox, and
  // whether the first ten characters of its native parent's class name are TslToolBar.
  e.skip = (c.attributes & attr::kSkip) != 0;
  e.in_toolbox = c.window && (c.window->style & window::style_word::kToolbox);
  if (c.hwnd) {
    char cls[64] = "";
    GetClassNameA(GetParent(c.hwnd), cls, sizeof cls);
    e.on_toolbar = std::strncmp(cls, "TslToolBar", 10) == 0;
  }
  return e;
}

// Returns the field equate of the first BUTTON that holds the default look, or 0 when none does.
std::int32_t LookHolderOf(const Window& w) {
  for (const auto& c : w.Controls())
    if (IsKind(*c, Kind::kButton))
      if (ButtonState* b = ButtonOf(*c); b && b->default_look) return c->feq;
  return 0;
}

DefaultButtons StateOfWindow(const Window& w) {
  // The default-button rules are rebuilt from the window on each call, from its default button and
  // its current look holder. No rule state outlives a call.
  return DefaultButtons(w.default_button ? w.default_button->feq : 0, LookHolderOf(w));
}

void ApplyLooks(Window& w, const DefaultButtons::Changes& changes) {
  // Each look change sets the button's flag and its native push-button style. Controls that are
  // gone or have no button state are skipped.
  for (const DefaultButtons::LookChange& l : changes.looks) {
    ControlObject* c = w.ControlByFeq(l.id);
    ButtonState* b = c ? ButtonOf(*c) : nullptr;
    if (!b) continue;
    b->default_look = l.on;
    if (c->hwnd) CallBaseProc(c->hwnd, BM_SETSTYLE, l.on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
  // The dialog's default identifier changes only when the rules ask for it and the window has a
  // client window.
  if (changes.set_def_id && w.client_hwnd)
    SendMessageA(w.client_hwnd, DM_SETDEFID, static_cast<WPARAM>(changes.def_id), 0);
}

void TakeLook(ControlObject& c) {
  if (!c.window) return;
  DefaultButtons d = StateOfWindow(*c.window);
  // The rules decide with the control's eligibility and whether its native button exists and is
  // enabled.
  ApplyLooks(*c.window, d.TakeLook(c.feq, EligibilityOf(c), c.hwnd && IsWindowEnabled(c.hwnd)));
}

// ---- clicks ----------------------------------------------------------------------------

void Press(ControlObject& c) {
  ButtonState* b = ButtonOf(c);
  // A BUTTON with a standard action runs that action and posts no Accepted. Any other press posts
  // Accepted.
  if (IsKind(c, Kind::kButton) && b && b->std_action) {
    if (c.window) RunStandardAction(*c.window, b->std_action);
    return;
  }
  PostFieldEvent(c, kEventAccepted);
}

// The edit kinds' answer to the required-field query: a REQ entry whose text is blank
// (or a numeric zero) is not satisfied.
bool EditRequirementUnsatisfied(const ControlObject& c) {
  // Only a control with an edit core and the REQ flag can be unsatisfied. A control without a
  // native window counts as satisfied.
  const EditCore* core = c.hwnd ? EntryCoreOf(c.hwnd) : nullptr;
  return core && (core->flags() & kEntryReq) != 0 && core->RequiredUnsatisfied();
}

// The standard action of the BUTTON with this native window (0 for any other window), so
// an entry left for a Cancel or Help button skips its check.
int ButtonStdOfWindow(HWND hwnd) {
  // Walks up the native parents to the first one that is an engine window and looks for the button
  // only there. If the button is not in that window the answer is 0, without searching further
  // out.
  for (HWND up = GetParent(hwnd); up; up = GetParent(up)) {
    Window* w = window::win32::WindowFromHandle(up);
    if (!w) continue;
    for (const auto& k : w->Controls()) {
      if (k->hwnd != hwnd) continue;
      const ButtonState* b = IsKind(*k, Kind::kButton) ? ButtonOf(*k) : nullptr;
      return b ? b->std_action : 0;
    }
    return 0;
  }
  return 0;
}

// A REQ button: the unsatisfied required control with the lowest field equate takes the
// focus instead of the press.
bool StoppedByRequirement(ControlObject& c) {
  if (!c.window) return false;
  ControlObject* first = nullptr;
  // The lowest field equate wins: with required fields 5 and 3 unsatisfied, field 3 takes the
  // focus.
  for (const auto& k : c.window->Controls())
    if (UnsatisfiedRequirement(*k) && (!first || k->feq < first->feq)) first = k.get();
  if (!first) return false;
  // A stopped press beeps before the focus moves, and the true answer makes the BUTTON skip its
  // press.
  MessageBeep(0xFFFFFFFF);
  // Select addresses the thread's top window by field equate; another window's control
  // is focused directly.
  window::win32::ThreadWindows* tw = window::win32::CurrentThreadWindows();
  if (tw && tw->top == c.window)
    window::win32::Select(first->feq);
  else if (first->hwnd)
    SetFocus(first->hwnd);
  return true;
}

bool MayRepeat(const ControlObject& c) {
  // Repeating goes on only while the IMM button is enabled and still pushed and its window is
  // neither closing nor disabled. A window without a native handle counts as enabled.
  if (!c.hwnd || !(c.attributes & attr::kImm) || !IsWindowEnabled(c.hwnd)) return false;
  if (!(SendMessageA(c.hwnd, BM_GETSTATE, 0, 0) & BST_PUSHED)) return false;
  const Window* w = c.window;
  return w && !w->closing && (!w->hwnd || IsWindowEnabled(w->hwnd));
}

void ApplyRepeat(ControlObject& c, const AutoRepeat::Step& s) {
  // A step may kill the timer, restart it with a new period and press, in that order. Each part is
  // skipped when the step leaves it out.
  if (s.kill_timer) KillTimer(c.hwnd, kRepeatTimer);
  if (s.timer_ms) SetTimer(c.hwnd, kRepeatTimer, s.timer_ms, nullptr);
  if (s.press) Press(c);
}

bool SwallowsInput(UINT msg, WPARAM wp) {
  // This range holds every left, right and middle button message: down, up and double-click.
  // Together with the space key, these are what a read-only check or radio ignores, so neither
  // clicks nor space can change it.
  if (msg >= WM_LBUTTONDOWN && msg <= WM_MBUTTONDBLCLK) return true;
  return (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR) && wp == VK_SPACE;
}

std::uint32_t DialogCode(const ControlObject& c, ButtonKind kind, bool read_only, bool look) {
  return ButtonDialogCode({kind, HiddenOrDisabled(c), look, read_only});
}

bool IsClick(WPARAM wp) {
  // The notification code is in the high word of wParam, and a double-click counts as a click.
  const WORD code = HIWORD(wp);
  return code == BN_CLICKED || code == BN_DOUBLECLICKED;
}

// The native button draws its face and text; the icon goes over it at the left, small
// size, centred vertically. (The plain button class shows either an icon or a text, never
// both, so the engine draws the icon itself.)
bool PaintWithIcon(const ButtonState& b, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  // Only WM_PAINT on a button with an icon is handled here. The base draws the face and text
  // first, and then the icon is drawn on top.
  if (msg != WM_PAINT || !b.icon) return false;
  result = CallBaseProc(hwnd, msg, wp, lp);
  RECT r;
  GetClientRect(hwnd, &r);
  // The icon takes the small-icon width but no more than the client height minus 4. A
  // 16-pixel-tall button gives at most 12, and with no height left no icon is drawn.
  const int size = std::min<int>(GetSystemMetrics(SM_CXSMICON), std::max<int>(r.bottom - 4, 0));
  if (size > 0) {
    HDC dc = GetDC(hwnd);
    // A disabled button's icon is drawn with the mask flag added.
    DrawIconEx(dc, 4, (r.bottom - size) / 2, b.icon, size, size, 0, nullptr,
               IsWindowEnabled(hwnd) ? DI_NORMAL : DI_NORMAL | DI_MASK);
    ReleaseDC(hwnd, dc);
  }
  return true;
}

// FLAT and TRN buttons are drawn by the engine: TRN leaves what lies beneath showing,
// FLAT shows no 3-D face until the mouse is over it or it is pressed or checked.
bool DrawnPlain(const ControlObject& c) {
  return (c.attributes & (attr::kTransparent | attr::kFlat)) != 0;
}

void PaintPlain(ControlObject& c, const ButtonState& b, HWND hwnd) {
  // With TRN, what lies beneath is painted first. Otherwise the control's background brush, or the
  // button face, fills the client.
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  if (c.attributes & attr::kTransparent)
    PaintWhatLiesBeneath(c, hwnd, dc);
  else
    FillRect(dc, &r, c.background ? c.background : GetSysColorBrush(COLOR_BTNFACE));
  const LRESULT state = CallBaseProc(hwnd, BM_GETSTATE, 0, 0);
  // Only a check box or radio counts as checked, and a checked one is drawn down like a pushed
  // button.
  const bool checked = b.kind != ButtonKind::kButton && (state & (BST_CHECKED | BST_INDETERMINATE));
  const bool down = (state & BST_PUSHED) || checked;
  const bool flat = (c.attributes & attr::kFlat) != 0;
  const DefaultEligibility where = EligibilityOf(c);
  ButtonThemeInput themed{b.kind,
                          (c.attributes & attr::kTransparent) != 0,
                          where.on_toolbar || where.in_toolbox,
                          b.hot,
                          (state & BST_PUSHED) != 0,
                          !IsWindowEnabled(hwnd),
                          checked,
                          b.default_look};
  const ThemeLook look = ButtonThemeLook(themed);
  const ThemeData theme(hwnd, look.theme_class);
  RECT text = r;
  if (theme) {
    // A check box or radio button shows its glyph at the left. A push button (or a
    // toolbar button) shows its face only when hot, pressed or checked: at rest a TRN
    // one leaves what lies beneath showing and a FLAT one has no face, and the theme's
    // face is opaque.
    const bool glyph = look.theme_class == ThemeClass::kButton && b.kind != ButtonKind::kButton;
    if (glyph) {
      // The glyph is 13 by 13 when the theme gives no size. In a client 21 pixels tall the box
      // spans 4..17 down and 2..15 across, and the text starts at 19.
      const SIZE g = theme.PartSize(dc, look.part, look.state).value_or(SIZE{13, 13});
      const RECT box{2, (r.bottom - g.cy) / 2, 2 + g.cx, (r.bottom - g.cy) / 2 + g.cy};
      theme.DrawBackground(dc, look.part, look.state, box);
      text.left = box.right + 4;
    } else if (b.hot || down) {
      theme.DrawBackground(dc, look.part, look.state, r);
    }
  } else {
    RECT edge = r;
    // Without a theme, a down button gets a sunken edge, a hot or non-FLAT one a raised edge, and
    // a FLAT one at rest none. The default look adds a black frame.
    if (down)
      DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    else if (b.hot || !flat)
      DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    if (b.default_look) FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  if (b.icon) {
    // The icon follows the glyph, or the left edge, and the text moves right past it.
    const int size = std::min<int>(GetSystemMetrics(SM_CXSMICON), std::max<int>(r.bottom - 4, 0));
    DrawIconEx(dc, text.left + 4, (r.bottom - size) / 2, b.icon, size, size, 0, nullptr, DI_NORMAL);
    text.left += size + 4;
  }
  // Without a theme, the text of a down button shifts one pixel right and one down.
  if (down && !theme) OffsetRect(&text, 1, 1);
  char buffer[256] = "";
  // GetWindowTextA cuts text that is longer than the buffer.
  const int n = GetWindowTextA(hwnd, buffer, sizeof buffer);
  HGDIOBJ old_font = c.font ? SelectObject(dc, c.font->handle) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextA(dc, buffer, n, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (old_font) SelectObject(dc, old_font);
  if (GetFocus() == hwnd) {
    RECT focus = r;
    // The focus rectangle sits 3 pixels inside the client.
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
  EndPaint(hwnd, &ps);
}

// The engine's drawing of FLAT and TRN buttons: tracking the mouse, repainting after the
// native control changed its state (it draws its own face at once).
bool PlainMessage(ControlObject& c, ButtonState& b, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                  LRESULT& result) {
  if (!DrawnPlain(c)) return false;
  switch (msg) {
    case WM_ERASEBKGND:
      // Answering 1 tells the system the background is already erased, which leaves all drawing to
      // WM_PAINT.
      result = 1;
      return true;
    case WM_PAINT:
      PaintPlain(c, b, hwnd);
      result = 0;
      return true;
    case WM_MOUSEMOVE:
      // Hot is raised once on entry and a leave notification is requested, so that WM_MOUSELEAVE
      // can clear it. The move still goes on to normal handling.
      if (!b.hot) {
        b.hot = true;
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&t);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return false;
    case WM_MOUSELEAVE:
      b.hot = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      return false;
    case BM_SETSTATE:
    case BM_SETCHECK:
    case BM_SETSTYLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETTEXT:
      // State changes are left to native handling, which draws its own face, and the invalidation
      // makes the engine paint over it.
      InvalidateRect(hwnd, nullptr, FALSE);
      return false;
    default:
      (void)wp;
      (void)lp;
      return false;
  }
}

// ---- message handling --------------------------------------------------------------------

bool ButtonMessage(ControlObject& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  ButtonState* b = ButtonOf(c);
  if (!b) return false;
  // Plain drawing is tried before the icon painter, so PaintPlain alone draws a FLAT or TRN button
  // that has an icon.
  if (PlainMessage(c, *b, hwnd, msg, wp, lp, result)) return true;
  if (PaintWithIcon(*b, hwnd, msg, wp, lp, result)) return true;
  switch (msg) {
    case WM_GETDLGCODE:
      result = DialogCode(c, ButtonKind::kButton, false, b->default_look);
      return true;
    case BM_SETSTYLE: {
      if (!c.window) return false;
      // A request for the default style goes through the default-button rules. If the rules change
      // no look and the button does not already hold it, the request is refused and the flag is
      // stripped before the native control sees it.
      if (wp & BS_DEFPUSHBUTTON) {
        DefaultButtons d = StateOfWindow(*c.window);
        const auto changes = d.TakeLook(c.feq, EligibilityOf(c), IsWindowEnabled(hwnd) != FALSE);
        if (changes.looks.empty() && !b->default_look) {
          // Refused: the native control keeps a plain push-button border.
          result = CallBaseProc(hwnd, msg, wp & ~static_cast<WPARAM>(BS_DEFPUSHBUTTON), lp);
          return true;
        }
        ApplyLooks(*c.window, changes);
        result = 0;
        return true;
      }
      // Any other style drops the default look and goes on to native handling.
      b->default_look = false;
      return false;
    }
    case WM_SETFOCUS:
      // Native focus handling runs first, and then the button may take the default look.
      result = CallBaseProc(hwnd, msg, wp, lp);
      TakeLook(c);
      return true;
    case WM_KILLFOCUS: {
      result = CallBaseProc(hwnd, msg, wp, lp);
      // Only the look holder reacts to losing focus. The rules learn whether the window is an MDI
      // child and whether the focus goes to another BUTTON.
      if (b->default_look && c.window) {
        DefaultButtons::FocusLoss how;
        how.mdi_child = c.window->IsMdiChild();
        HWND to = reinterpret_cast<HWND>(wp);
        if (auto* other = static_cast<ControlObject*>(to ? ControlObjectOf(to) : nullptr))
          how.to_button = IsKind(*other, Kind::kButton);
        DefaultButtons d = StateOfWindow(*c.window);
        ApplyLooks(*c.window, d.LoseFocus(c.feq, how));
      }
      return true;
    }
    case BM_SETSTATE: {
      result = CallBaseProc(hwnd, msg, wp, lp);
      // Auto-repeat applies only to IMM buttons; other buttons just take the native state.
      if (!(c.attributes & attr::kImm)) return true;
      // A press while a repeat is already running is ignored, and a release without one does
      // nothing. The repeat is built with the delays that are current at the press.
      if (wp && !b->repeat) {
        b->repeat.emplace(b->delay_ms, b->repeat_ms);
        ApplyRepeat(c, b->repeat->OnPressed());
      } else if (!wp && b->repeat) {
        ApplyRepeat(c, b->repeat->OnReleased());
        b->repeat.reset();
      }
      return true;
    }
    case WM_TIMER:
      if (wp != kRepeatTimer) return false;
      // A repeat tick with no running repeat only kills the leftover timer.
      if (!b->repeat) {
        KillTimer(hwnd, kRepeatTimer);
      } else {
        ApplyRepeat(c, b->repeat->OnTick(MayRepeat(c)));
      }
      result = 0;
      return true;
    case WM_DESTROY:
      KillTimer(hwnd, kRepeatTimer);
      b->repeat.reset();
      // Clears the window's default-button pointer so it does not outlive the control. Returning
      // false leaves destruction to native handling.
      if (c.window && c.window->default_button == &c) c.window->default_button = nullptr;
      return false;
    case kQueryCommand:
      result = 0;
      // Only click notifications act. A REQUIRED button that finds an unsatisfied field stops
      // here. An IMM button is not pressed on the click; its presses come from the repeat steps.
      if (!IsClick(wp)) return true;
      if (b->required && StoppedByRequirement(c)) return true;
      if (!(c.attributes & attr::kImm)) Press(c);
      return true;
    default:
      return false;
  }
}

bool CheckMessage(ControlObject& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  ButtonState* b = ButtonOf(c);
  if (!b) return false;
  // Read-only swallowing runs before any drawing or state handling, so a read-only check ignores
  // mouse buttons and space but still tracks hover.
  if (b->read_only && SwallowsInput(msg, wp)) {
    result = 0;
    return true;
  }
  if (PlainMessage(c, *b, hwnd, msg, wp, lp, result)) return true;
  if (PaintWithIcon(*b, hwnd, msg, wp, lp, result)) return true;
  switch (msg) {
    case WM_GETDLGCODE:
      result = DialogCode(c, ButtonKind::kCheck, b->read_only, false);
      return true;
    case BM_SETCHECK: {
      // The engine's own check passes straight on. Otherwise the variable is written only when the
      // native check really changed, so setting the same state again writes nothing.
      if (b->syncing) return false;
      const LRESULT before = CallBaseProc(hwnd, BM_GETCHECK, 0, 0);
      result = CallBaseProc(hwnd, msg, wp, lp);
      if (CallBaseProc(hwnd, BM_GETCHECK, 0, 0) != before) SyncToVariable(c);
      return true;
    }
    case kQueryCommand:
      result = 0;
      // A click or a double-click posts Accepted through Press.
      if (IsClick(wp)) Press(c);
      return true;
    default:
      return false;
  }
}

bool RadioMessage(ControlObject& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  ButtonState* b = ButtonOf(c);
  ControlObject* option = OptionOf(c);
  if (!b) return false;
  // A radio is read-only only through its option, so a radio outside an option never is.
  const bool read_only = option && GroupOf(*option)->read_only;
  if (read_only && SwallowsInput(msg, wp)) {
    result = 0;
    return true;
  }
  if (PlainMessage(c, *b, hwnd, msg, wp, lp, result)) return true;
  if (PaintWithIcon(*b, hwnd, msg, wp, lp, result)) return true;
  switch (msg) {
    case WM_GETDLGCODE:
      result = DialogCode(c, ButtonKind::kRadio, read_only, false);
      return true;
    case BM_SETCHECK: {
      if (b->syncing || !option) return false;
      const auto radios = RadiosOf(*option);
      // A refused uncheck is answered as handled with result 0, so the native control never sees
      // it. An already unchecked radio needs nothing and gets the same answer.
      if (wp == BST_UNCHECKED) {
        // Only a checked (or indeterminate) radio can be unchecked from outside, and
        // never its group's choice, which only the group's own choosing moves: a clicked
        // native radio unchecks every automatic radio among its siblings, the chosen
        // radios of the window's other option groups included.
        const int selected = GroupOf(*option)->selected;
        const bool chosen = selected >= 0 && selected < static_cast<int>(radios.size()) && radios[selected] == &c;
        if (chosen || CallBaseProc(hwnd, BM_GETCHECK, 0, 0) == BST_UNCHECKED) {
          result = 0;
          return true;
        }
        return false;
      }
      // The check is applied natively first. The option then chooses this radio and posts Accepted
      // if the choice moved.
      result = CallBaseProc(hwnd, msg, wp, lp);
      for (int i = 0; i < static_cast<int>(radios.size()); ++i)
        if (radios[i] == &c) Choose(*option, i, true);
      return true;
    }
    case kQueryCommand:
      result = 0;  // the choice reaches the option through the check
      return true;
    default:
      return false;
  }
}

// The caption and frame of OPTION and GROUP, drawn by the engine.
void PaintGroupBox(ControlObject& c, HWND hwnd) {
  GroupState* g = GroupOf(c);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  HGDIOBJ old_font = c.font ? SelectObject(dc, c.font->handle) : nullptr;
  char text[512] = "";
  const int n = GetWindowTextA(hwnd, text, sizeof text);
  SIZE extent{0, 0};
  // An empty caption measures "Ay" instead, so the frame's top still sits half a text line down.
  GetTextExtentPoint32A(dc, n ? text : "Ay", n ? n : 2, &extent);
  RECT frame = r;
  frame.top += extent.cy / 2;
  // With visual styles the theme's group-box part draws the frame (and gives the text
  // colour); without, an etched edge.
  const ThemeData theme(hwnd, ThemeClass::kButton);
  const ThemeLook box = GroupBoxThemeLook(IsWindowEnabled(hwnd) != FALSE);
  if (!theme.DrawBackground(dc, box.part, box.state, frame)) DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (n) {
    HWND parent = GetParent(hwnd);
    // The caption starts one edge width plus half a line in. Its background rectangle is 4 pixels
    // wider than the text and clipped to the client, and it hides the frame line behind the text.
    const int x = GetSystemMetrics(SM_CXEDGE) + extent.cy / 2;
    RECT tr{x, 0, std::min<LONG>(x + extent.cx + 4, r.right), extent.cy};
    HBRUSH brush = nullptr;
    // A TRN box takes the parent's class background brush. Otherwise the parent answers
    // WM_CTLCOLORBTN for it.
    if (c.attributes & attr::kTransparent)
      brush = reinterpret_cast<HBRUSH>(GetClassLongPtrA(parent, GCLP_HBRBACKGROUND));
    else
      brush = reinterpret_cast<HBRUSH>(
          SendMessageA(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    brush = RealBrush(brush);
    FillRect(dc, &tr, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    // The system's button or window text colour counts as no colour of its own, so a
    // disabled box still greys it.
    const std::int32_t wanted = g ? g->text_colour : -1;
    // 0x80000000 plus an index marks a system colour, and only button text and window text count
    // as standard.
    const bool standard = wanted == -1 || wanted == static_cast<std::int32_t>(0x80000000u | COLOR_BTNTEXT) ||
                          wanted == static_cast<std::int32_t>(0x80000000u | COLOR_WINDOWTEXT);
    const std::optional<COLORREF> own = standard ? std::nullopt : ColourOf(wanted);
    const std::optional<COLORREF> themed = own ? std::nullopt : theme.TextColour(box.part, box.state);
    // The box's own colour wins, then the theme's, then the system button text. A disabled box
    // gets grey text only when there is neither an own colour nor a theme colour.
    COLORREF colour = own ? *own : themed ? *themed : GetSysColor(COLOR_BTNTEXT);
    if (!own && !themed && !IsWindowEnabled(hwnd)) colour = GetSysColor(COLOR_GRAYTEXT);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    UINT format = DT_SINGLELINE | DT_LEFT | DT_TOP;
    // Prefix underlines are hidden when the UI state hides accelerators, and a mirrored box reads
    // right to left.
    if (SendMessageA(hwnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) format |= DT_HIDEPREFIX;
    if (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) format |= DT_RTLREADING;
    RECT tx{x + 2, 0, tr.right, extent.cy};
    DrawTextA(dc, text, n, &tx, format);
  }
  if (old_font) SelectObject(dc, old_font);
  EndPaint(hwnd, &ps);
}

bool GroupMessage(ControlObject& c, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  GroupState* g = GroupOf(c);
  if (!g) return false;
  switch (msg) {
    case WM_PAINT:
      PaintGroupBox(c, hwnd);
      result = 0;
      return true;
    case WM_ENABLE:
    case WM_SETTEXT:
    case WM_UPDATEUISTATE:
      // Native handling runs first, then a full repaint with erase, because the engine draws the
      // caption and frame itself.
      result = CallBaseProc(hwnd, msg, wp, lp);
      InvalidateRect(hwnd, nullptr, TRUE);
      return true;
    case WM_SETFOCUS:
      // Focus on an OPTION goes to its chosen radio, or else to its first child control with a
      // native window. A GROUP keeps native handling.
      if (IsKind(c, Kind::kOption)) {
        // The option passes the focus on to its choice, or to its first child.
        const auto radios = RadiosOf(c);
        HWND to = nullptr;
        if (g->selected >= 0 && g->selected < static_cast<int>(radios.size())) to = radios[g->selected]->hwnd;
        if (!to && c.window)
          for (const auto& k : c.window->Controls())
            if (k->container == &c && k->hwnd) {
              to = k->hwnd;
              break;
            }
        if (to) SetFocus(to);
        result = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// ---- creation ----------------------------------------------------------------------------

std::optional<std::string> OptionalText(const window::Description& d, std::uint32_t record, const char* name) {
  std::string s = RecordString(d, record, name);
  // An empty record string counts as unset.
  if (s.empty()) return std::nullopt;
  return s;
}

void SetUpIcon(ControlObject& c, ButtonState& b) {
  // The icon is repainted only if the native window already exists, and the button state owns the
  // handle.
  b.icon = images::win32::LoadOwnedIcon(c.icon_name, images::kDoNotKeepData);
  if (b.icon && c.hwnd) InvalidateRect(c.hwnd, nullptr, TRUE);
}

void CreatedButton(ControlObject& c, const window::Description& d, std::uint32_t record) {
  auto b = std::make_unique<ButtonState>();
  b->kind = ButtonKind::kButton;
  const std::uint8_t flags = d.Byte(record + FieldOffsetOf(d, record, "flags"));
  b->required = (flags & kFlagRequired) != 0;
  b->std_action = d.Long(record + FieldOffsetOf(d, record, "std"));
  b->delay_ms = AutoRepeat::FromHundredths(d.UShort(record + FieldOffsetOf(d, record, "delay")));
  b->repeat_ms = AutoRepeat::FromHundredths(d.UShort(record + FieldOffsetOf(d, record, "repeat")));
  // A reference is kept because b is empty after the move. The state is installed before the icon
  // is loaded onto it.
  ButtonState& state = *b;
  c.kind_state = std::move(b);
  SetUpIcon(c, state);
  // DEFAULT takes effect only for an eligible button. A later DEFAULT button clears is_default on
  // every other control of the window.
  c.is_default = (flags & kFlagDefault) != 0 && EligibilityOf(c).Eligible();
  // A later DEFAULT button replaces an earlier one.
  if (c.is_default && c.window)
    for (const auto& k : c.window->Controls())
      if (k.get() != &c) k->is_default = false;
}

void CreatedCheck(ControlObject& c, const window::Description& d, std::uint32_t record) {
  auto b = std::make_unique<ButtonState>();
  b->kind = ButtonKind::kCheck;
  b->texts.true_value = OptionalText(d, record, "true");
  b->texts.false_value = OptionalText(d, record, "false");
  b->read_only = (c.attributes & attr::kReadOnly) != 0;
  b->extend = RecordString(d, record, "extend");
  ButtonState& state = *b;
  c.kind_state = std::move(b);
  SetUpIcon(c, state);
  // The state is installed first, because SyncFromVariable finds the check's state through the
  // control. This call sets the first native check from the variable.
  SyncFromVariable(c);
}

void CreatedRadio(ControlObject& c, const window::Description& d, std::uint32_t record) {
  auto b = std::make_unique<ButtonState>();
  b->kind = ButtonKind::kRadio;
  b->value = OptionalText(d, record, "value");
  b->extend = RecordString(d, record, "extend");
  ButtonState& state = *b;
  c.kind_state = std::move(b);
  SetUpIcon(c, state);
  // Each radio joins its option's choice as it arrives.
  if (ControlObject* option = OptionOf(c)) {
    // The marker lets RadiosOf count this radio before it joins the window's list, so the option's
    // choice can land on it. It is cleared right after.
    t_arriving_radio = &c;
    SyncFromVariable(*option);
    t_arriving_radio = nullptr;
  }
}

void CreatedGroup(ControlObject& c, const window::Description& d, std::uint32_t record) {
  auto g = std::make_unique<GroupState>();
  // Only an OPTION can be read-only. The text colour comes from the font block only when the
  // record has a nonzero font field offset.
  g->read_only = IsKind(c, Kind::kOption) && (c.attributes & attr::kReadOnly) != 0;
  g->extend = RecordString(d, record, "extend");
  if (const std::uint32_t font_at = FieldOffsetOf(d, record, "font"); font_at && c.window)
    g->text_colour = window::ReadFontBlock(d, d.ULong(record + font_at), c.window->font_description).colour;
  c.kind_state = std::move(g);
}

}  // namespace

// Creation hooks build each kind's state, message hooks route to the kind's handler, and refresh
// re-reads the variable for CHECK and OPTION. For the edit kinds, SetRequirementQuery answers the
// query it replaced, which is put back when there was one.
void StartButtonKinds() {
  SetPostCreateHook(KindByte(Kind::kButton), CreatedButton);
  SetPostCreateHook(KindByte(Kind::kCheck), CreatedCheck);
  SetPostCreateHook(KindByte(Kind::kRadio), CreatedRadio);
  SetPostCreateHook(KindByte(Kind::kOption), CreatedGroup);
  SetPostCreateHook(KindByte(Kind::kGroup), CreatedGroup);
  SetControlMessageHook(KindByte(Kind::kButton), ButtonMessage);
  SetControlMessageHook(KindByte(Kind::kCheck), CheckMessage);
  SetControlMessageHook(KindByte(Kind::kRadio), RadioMessage);
  SetControlMessageHook(KindByte(Kind::kOption), GroupMessage);
  SetControlMessageHook(KindByte(Kind::kGroup), GroupMessage);
  SetRefreshHook(KindByte(Kind::kCheck), SyncFromVariable);
  SetRefreshHook(KindByte(Kind::kOption), SyncFromVariable);
  SetButtonStdLookup(ButtonStdOfWindow);
  // Every kind with an edit core can be a required field; a query the edit kinds'
  // own code installed already is kept.
  for (Kind k : {Kind::kEntry, Kind::kSpin, Kind::kCombo, Kind::kText})
    if (RequirementQuery before = SetRequirementQuery(KindByte(k), EditRequirementUnsatisfied))
      SetRequirementQuery(KindByte(k), before);
}

void SyncFromVariable(ControlObject& c) {
  // A radio has no variable of its own, so it re-syncs its option.
  if (IsKind(c, Kind::kRadio)) {
    if (ControlObject* option = OptionOf(c)) SyncFromVariable(*option);
    return;
  }
  if (IsKind(c, Kind::kCheck)) {
    ButtonState* b = ButtonOf(c);
    core::ValuePtr v = BoundValue(c);
    if (!b || !v || !c.hwnd) return;
    // The native check is set under the syncing flag, so CheckMessage lets it pass without writing
    // the variable back.
    b->syncing = true;
    CallBaseProc(c.hwnd, BM_SETCHECK, CheckedFromVariable(*v, b->texts) ? BST_CHECKED : BST_UNCHECKED, 0);
    b->syncing = false;
    return;
  }
  if (IsKind(c, Kind::kOption)) {
    GroupState* g = GroupOf(c);
    core::ValuePtr v = BoundValue(c);
    if (!g) return;
    // An unbound option keeps its selection but still redraws the checks.
    if (v) g->selected = ChoiceFromVariable(*v, ChoicesOf(RadiosOf(c)));
    ShowChoice(c);
  }
}

void SyncToVariable(ControlObject& c) {
  core::ValuePtr v = BoundValue(c);
  if (!v) return;
  if (IsKind(c, Kind::kCheck)) {
    // Only a fully checked box stores true; an indeterminate one stores the false side.
    if (ButtonState* b = ButtonOf(c); b && c.hwnd)
      StoreCheck(*v, b->texts, CallBaseProc(c.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED);
  } else if (IsKind(c, Kind::kOption)) {
    if (GroupState* g = GroupOf(c)) StoreChoice(*v, ChoicesOf(RadiosOf(c)), g->selected);
  }
}

bool IsChecked(const ControlObject& c) {
  // A radio's answer comes from its option's choice, not from its native check.
  if (IsKind(c, Kind::kCheck)) return c.hwnd && CallBaseProc(c.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (IsKind(c, Kind::kRadio)) {
    ControlObject* option = OptionOf(c);
    if (!option) return false;
    const auto radios = RadiosOf(*option);
    const int s = GroupOf(*option)->selected;
    return s >= 0 && s < static_cast<int>(radios.size()) && radios[s] == &c;
  }
  return false;
}

int SelectedPosition(const ControlObject& option) {
  GroupState* g = GroupOf(option);
  // Positions count from 1: selected index 2 is position 3, and no choice gives 0.
  return g && g->selected >= 0 ? g->selected + 1 : 0;
}

std::int32_t SelectedFeq(const ControlObject& option) {
  GroupState* g = GroupOf(option);
  if (!g || g->selected < 0) return 0;
  const auto radios = RadiosOf(option);
  // A choice past the current radio list gives 0 instead of a field equate.
  return g->selected < static_cast<int>(radios.size()) ? radios[g->selected]->feq : 0;
}

void SelectPosition(ControlObject& option, std::int32_t n) {
  GroupState* g = GroupOf(option);
  if (!g || !IsKind(option, Kind::kOption)) return;
  const auto radios = RadiosOf(option);
  // ChoiceFromPosition picks the index from n, the radio count and the current choice. With no
  // radios nothing changes, and no Accepted is posted here.
  const int chosen = ChoiceFromPosition(n, static_cast<int>(radios.size()), g->selected);
  if (radios.empty()) return;
  g->selected = chosen;
  SyncToVariable(option);
  ShowChoice(option);
  // The focus follows the new choice only when it was on the option or inside the option's window.
  if (chosen >= 0 && radios[chosen]->hwnd) {
    HWND focus = GetFocus();
    if (focus && (focus == option.hwnd || IsChild(option.window ? option.window->hwnd : nullptr, focus)))
      SetFocus(radios[chosen]->hwnd);
  }
}

std::string CheckText(const ControlObject& c, bool true_text) {
  ButtonState* b = ButtonOf(c);
  if (!b) return {};
  const auto& t = true_text ? b->texts.true_value : b->texts.false_value;
  return t ? *t : std::string();
}

void SetCheckText(ControlObject& c, bool true_text, const std::string& text) {
  ButtonState* b = ButtonOf(c);
  if (!b || !IsKind(c, Kind::kCheck)) return;
  (true_text ? b->texts.true_value : b->texts.false_value) =
      text.empty() ? std::nullopt : std::optional<std::string>(text);
  // An empty text unsets that side. The check is then worked out again from the variable with the
  // new texts.
  SyncFromVariable(c);
}

std::string RadioValue(const ControlObject& c) {
  ButtonState* b = ButtonOf(c);
  if (!b) return {};
  // A radio without a value of its own is worth its text.
  return b->value ? *b->value : c.text;
}

void SetRadioValue(ControlObject& c, const std::string& value) {
  ButtonState* b = ButtonOf(c);
  if (!b || !IsKind(c, Kind::kRadio)) return;
  b->value = value;
  // Re-syncs through the option, so the radio that matches the variable may change.
  SyncFromVariable(c);
}

bool IsReadOnly(const ControlObject& c) {
  if (ButtonState* b = ButtonOf(c)) return b->read_only;
  if (GroupState* g = GroupOf(c)) return g->read_only;
  return false;
}

void SetReadOnly(ControlObject& c, bool on) {
  // Only a CHECK or an OPTION can be made read-only; other kinds ignore the call.
  if (ButtonState* b = ButtonOf(c); b && IsKind(c, Kind::kCheck)) b->read_only = on;
  if (GroupState* g = GroupOf(c); g && IsKind(c, Kind::kOption)) g->read_only = on;
}

bool IsDefault(const ControlObject& c) {
  // Decided by the window's default-button pointer, not by the control's is_default flag.
  return c.window && c.window->default_button == &c;
}

void SetDefault(ControlObject& c, bool on) {
  if (!c.window || !IsKind(c, Kind::kButton) || !ButtonOf(c)) return;
  Window& w = *c.window;
  DefaultButtons d = StateOfWindow(w);
  // The native identifier is the field equate plus the control-id base, kept to 16 bits. Nothing
  // changes when the rules leave the default identifier alone. Otherwise the old default loses its
  // flag before this button gains or drops it.
  const auto changes =
      d.SetDefault(c.feq, (c.feq + window::win32::kControlIdBase) & 0xFFFF, on, EligibilityOf(c));
  if (!changes.set_def_id) return;
  if (w.default_button) w.default_button->is_default = false;
  w.default_button = on ? &c : nullptr;
  c.is_default = on;
  ApplyLooks(w, changes);
}

bool HasDefaultLook(const ControlObject& c) {
  ButtonState* b = ButtonOf(c);
  return b && b->default_look;
}

bool IsRequired(const ControlObject& c) {
  ButtonState* b = ButtonOf(c);
  return b && b->required;
}
void SetRequired(ControlObject& c, bool on) {
  if (ButtonState* b = ButtonOf(c); b && IsKind(c, Kind::kButton)) b->required = on;
}

std::int32_t RepeatDelay(const ControlObject& c, bool repeat) {
  ButtonState* b = ButtonOf(c);
  if (!b) return 0;
  // Stored in milliseconds, so dividing by ten gives hundredths back: 250 ms gives 25.
  return static_cast<std::int32_t>((repeat ? b->repeat_ms : b->delay_ms) / 10);
}
void SetRepeatDelay(ControlObject& c, bool repeat, std::int32_t hundredths) {
  ButtonState* b = ButtonOf(c);
  // The new delay applies from the next press, because a repeat takes its delays when it is built.
  if (!b || !IsKind(c, Kind::kButton)) return;
  (repeat ? b->repeat_ms : b->delay_ms) = AutoRepeat::FromHundredths(hundredths);
}

std::string ExtendText(const ControlObject& c) {
  // A BUTTON, CHECK or RADIO answers with its button state's text, and an OPTION or GROUP with its
  // group state's.
  if (ButtonState* b = ButtonOf(c)) return b->extend;
  if (GroupState* g = GroupOf(c)) return g->extend;
  return {};
}

}  // namespace tsl::controls::win32
