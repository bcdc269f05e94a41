// SPIN stepping: the Up and Down steps of a SPIN over its range or its list of values,
// with typed text taken first, and the repeat timing of its held buttons. Portable.
//
// A SpinStepper borrows the SPIN's edit core, variable, event sink and list; all must
// outlive it. Used on the window's thread only.
#pragma once

#include <string>
#include <string_view>

#include "runtime/controls/edit_core.h"

namespace tsl::controls {

// The values a SPIN steps through: fixed items or a queue's rows, as plain values.
class SpinList {
 public:
  virtual ~SpinList() = default;
  virtual int Count() const = 0;
  virtual std::string Item(int index) const = 0;
};

struct SpinSettings {
  double low = 0;
  double high = 0;
  double step = 1;
  int delay = 0;     // hundredths of a second before a held button repeats
  int interval = 0;  // hundredths of a second between repeats
  // Exactly one of the attribute bits 0x1 and 0x2: Up moves towards the last entry.
  bool reversed = false;
  bool numeric_list = false;   // list entries compare as numbers
  bool upper_compare = false;  // UPR or CAP: text entries compare in upper case
};

// Milliseconds before the next repeat of a held button: the delay before the first
// repeat, the interval after it.
int SpinRepeatMilliseconds(const SpinSettings& settings, int repeats_so_far);

class SpinStepper {
 public:
  SpinStepper(SpinSettings settings, EditCore* edit, EditVariable* variable,
              FieldEventSink* events, const SpinList* list = nullptr);

  // One Up or Down action of `count` steps (more than 1 when a key repeats). Returns
  // whether the value changed (EVENT:NewSelection was posted).
  bool Step(bool up, int count);

  // The list position matching the variable (equal entry), or -1; call when the variable
  // changes from outside.
  void SyncFromVariable();
  int position() const { return m_position; }
  const SpinSettings& settings() const { return m_settings; }

 private:
  bool StepNumber(bool up, int count, const std::string& before);
  bool StepList(bool up, int count, bool typed, const std::string& before);
  int FindEqual(std::string_view value) const;
  bool Equal(std::string_view item, std::string_view value) const;

  SpinSettings m_settings;
  EditCore* m_edit;
  EditVariable* m_variable;
  FieldEventSink* m_events;
  const SpinList* m_list;
  int m_position = -1;
};

}  // namespace tsl::controls
