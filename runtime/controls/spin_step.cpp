// SPIN stepping over a range or a list of values. Portable.
#include "runtime/controls/spin_step.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tsl::controls {
namespace {

double ToNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  double x = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), x);
  return r.ec == std::errc() ? x : 0;
}

// The shortest plain text of a stepped number; steps such as 0.1 accumulate binary
// error, so the value is taken to 15 significant digits first.
std::string NumberText(double x) {
  char buffer[64];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15);
  double rounded = 0;
  std::from_chars(buffer, r.ptr, rounded);
  r = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
  return std::string(buffer, r.ptr);
}

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

int SpinRepeatMilliseconds(const SpinSettings& settings, int repeats_so_far) {
  return 10 * std::max(0, repeats_so_far == 0 ? settings.delay : settings.interval);
}

SpinStepper::SpinStepper(SpinSettings settings, EditCore* edit, EditVariable* variable,
                         FieldEventSink* events, const SpinList* list)
    : m_settings(settings), m_edit(edit), m_variable(variable), m_events(events), m_list(list) {
  SyncFromVariable();
}

void SpinStepper::SyncFromVariable() {
  m_position = m_list && m_variable ? FindEqual(m_variable->Read()) : -1;
}

bool SpinStepper::Equal(std::string_view item, std::string_view value) const {
  if (m_settings.numeric_list) return ToNumber(item) == ToNumber(value);
  item = TrimRight(item);
  value = TrimRight(value);
  if (m_settings.upper_compare) return UpperText(item) == UpperText(value);
  return item == value;
}

int SpinStepper::FindEqual(std::string_view value) const {
  for (int i = 0; i < m_list->Count(); ++i)
    if (Equal(m_list->Item(i), value)) return i;
  return -1;
}

bool SpinStepper::Step(bool up, int count) {
  if (!m_variable || count <= 0) return false;
  const std::string before = m_variable->Read();
  // Text typed but not yet accepted counts when it checks; nothing is posted for it.
  bool typed = false;
  std::string typed_value;
  if (m_edit && m_edit->modified() &&
      m_edit->editor().Check(m_edit->text(), &typed_value) == RejectCode::kNone &&
      m_variable->Write(typed_value))
    typed = true;
  const bool changed = m_list ? StepList(up, count, typed, before) : StepNumber(up, count, before);
  if (m_edit) m_edit->Display();
  if (changed && m_events) m_events->Post(FieldEvent::kNewSelection, 0);
  return changed;
}

bool SpinStepper::StepNumber(bool up, int count, const std::string& before) {
  const double value = ToNumber(m_variable->Read());
  double next = value + (up ? 1 : -1) * count * m_settings.step;
  if (next > m_settings.high) next = m_settings.high;
  if (next < m_settings.low) next = m_settings.low;
  const std::string text = NumberText(next);
  if (!m_variable->Write(text)) return false;
  return ToNumber(before) != ToNumber(m_variable->Read());
}

// Up moves towards the first entry and Down towards the last, both reversed by the
// attribute bits; after typing, the position is re-derived from the typed value.
bool SpinStepper::StepList(bool up, int count, bool typed, const std::string& before) {
  const int n = m_list->Count();
  // An empty list has no entry to move to: nothing changes and nothing is posted.
  if (n == 0) return false;
  bool apply_step = true;
  if (typed) {
    const std::string value = m_variable->Read();
    if (m_position < 0 || m_position >= n || !Equal(m_list->Item(m_position), value)) {
      const int equal = FindEqual(value);
      if (equal >= 0) {
        m_position = equal;
      } else if (m_settings.numeric_list) {
        // The nearest entry below the typed number, without the step.
        const double x = ToNumber(value);
        int best = -1;
        for (int i = 0; i < n; ++i) {
          const double v = ToNumber(m_list->Item(i));
          if (v < x && (best < 0 || v > ToNumber(m_list->Item(best)))) best = i;
        }
        if (best >= 0) {
          m_position = best;
          apply_step = false;
        }
      } else {
        // The first entry that begins with the typed text, without the step.
        const std::string typed_text =
            m_settings.upper_compare ? UpperText(TrimRight(value)) : std::string(TrimRight(value));
        for (int i = 0; i < n; ++i) {
          const std::string item = m_settings.upper_compare ? UpperText(m_list->Item(i))
                                                            : m_list->Item(i);
          if (item.compare(0, typed_text.size(), typed_text) == 0) {
            m_position = i;
            apply_step = false;
            break;
          }
        }
      }
    }
  }
  int position = m_position;
  if (apply_step) {
    const bool towards_last = up == m_settings.reversed;
    position += towards_last ? count : -count;
  }
  position = std::clamp(position, 0, n - 1);
  m_position = position;
  const std::string item = m_list->Item(position);
  if (!m_variable->Write(item)) return false;
  return !Equal(before, m_variable->Read());
}

}  // namespace tsl::controls
