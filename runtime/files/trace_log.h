// The driver trace log (portable): per-instance logging of operations with their results
// and durations, declarations and record contents, into a log file shared by every file
// that names it. Settings come from drivers.ini (or the registry on Windows), the driver
// string (/LOGFILE=, /ALLOWDETAILS) and file properties.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "runtime/files/file_block.h"
#include "runtime/files/os_file.h"

namespace tsl::files {

// Where lines go that name "DEBUG:" (the system's debugger output on Windows, stderr on
// the host). Replaceable for tests; null restores the default. Returns the output
// installed before.
using DebugOutput = void (*)(std::string_view line);
DebugOutput SetDebugOutput(DebugOutput output);

class SharedLog;

class TraceLog {
 public:
  // OpenTrace: the settings of the instance's driver and its driver string decide whether
  // and where it logs; the log is opened when operations are profiled.
  static std::unique_ptr<TraceLog> Open(const DriverInstance& instance, FileSystem& fs);
  ~TraceLog();

  bool on() const { return m_profile; }
  bool details() const { return m_details; }
  bool flush() const { return m_flush; }
  void set_details(bool on) { m_details = on; }
  void set_flush(bool on) { m_flush = on; }
  const std::string& log_name() const { return m_log_name; }

  // Appends text; at the end of a line the line goes to the log under its lock.
  void Text(std::string_view text, bool end_of_line);
  void Line(std::string_view text) { Text(text, true); }
  // The line of one operation (and the record or declaration dumps with details on).
  // `start_ms` is the clock when the operation began, kNotTimed when the log was off then
  // (the line shows no time taken).
  static constexpr uint64_t kNotTimed = ~uint64_t{0};
  void Operation(const DriverInstance& instance, const KeyBlock* key, Opcode op, int32_t error,
                 uint64_t start_ms);
  // Property 29443: switches to another log file and turns profiling on; an empty name
  // closes the log.
  void SwitchTo(std::string_view name);

  // The line prefix "0<pid hex>H(<thread>) hh:mm:ss.mmm " (for tests).
  static std::string Prefix();

 private:
  TraceLog(FileSystem& fs) : m_fs(&fs) {}
  void OpenLog();
  void CloseLog();
  void DumpRecord(const DriverInstance& instance);
  void DumpDeclaration(const DriverInstance& instance);

  FileSystem* m_fs;
  std::string m_line;
  size_t m_line_written = 0;
  bool m_at_line_start = true;
  std::string m_settings_name;
  std::string m_log_name;
  std::shared_ptr<SharedLog> m_log;
  bool m_profile = false;
  bool m_details = false;
  bool m_flush = false;
};

}  // namespace tsl::files
