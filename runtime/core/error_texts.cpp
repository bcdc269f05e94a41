// The built-in table of numbered error texts: 2-100 file and driver errors, 301-391
// operating-system errors (300 + the system's code), 401-412 run-time faults, 501-515
// internal errors, 522-545 window and report engine errors, 601-605 DDE errors and
// 1010-1015 evaluator errors. Numbers between them have no text. Portable.
#include "runtime/core/error_texts.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace tsl::core {
namespace {

// This pairs a number with a string literal, so every text returned from either table lives for
// the whole program.
struct NumberedText {
  std::uint32_t number;
  const char* text;
};

// Sorted by number. The trailing blank of 350 and the double blank in 403 belong to the
// texts.
constexpr NumberedText kTexts[] = {
    {2, "File Not Found"},
    {3, "Path Not Found"},
    {4, "Too Many Open Files"},
    {5, "Access Denied"},
    {7, "Memory Corrupted"},
    {8, "Insufficient Memory"},
    {15, "Bad drive"},
    {30, "Entry Not Found"},
    {32, "File Is Already Locked"},
    {33, "Record Not Available"},
    {35, "Record Not Found"},
    {36, "Invalid Data File"},
    {37, "File Not Open"},
    {38, "Invalid Key File"},
    {40, "Creates Duplicate Key"},
    {43, "Record Is Already Held"},
    {45, "Invalid Filename"},
    {46, "Key File Must Be Rebuilt"},
    {47, "Invalid Record Declaration"},
    {48, "Unable To Log Transaction"},
    {52, "File Already Open"},
    {53, "Invalid Tessel File"},
    {54, "No Create Attribute"},
    {55, "File Must Be Shared"},
    {56, "LOGOUT Already Active"},
    {57, "Invalid Memo File"},
    {63, "Exclusive Access Required"},
    {64, "Sharing Violation"},
    {65, "Unable To ROLLBACK Transaction"},
    {73, "Memo File Missing"},
    {75, "Invalid Field Type Descriptor"},
    {76, "Invalid Index String"},
    {77, "Unable To Access Index"},
    {78, "Invalid Number Of Parameters"},
    {79, "Unsupported Data Type In File"},
    {80, "Unsupported File Driver Function"},
    {81, "Unknown Error Posted"},
    {88, "Invalid Key Length"},
    {89, "Record Changed By Another Station"},
    {90, "File System Error"},
    {91, "LOGOUT Not Active"},
    {92, "BUILD In Progress"},
    {93, "BUILD Cancelled"},
    {95, "Server Not Found"},
    {96, "Remote Object Not Found"},
    {97, "Stream Error"},
    {100, "Trigger Error"},
    {301, "Invalid Function"},
    {302, "File Not Found"},
    {303, "Path Not Found"},
    {304, "Too Many Open Files"},
    {305, "Access Denied"},
    {306, "Invalid Handle"},
    {307, "Memory Corrupted"},
    {308, "Insufficient Memory"},
    {309, "Invalid Memory Block"},
    {310, "Invalid Environment"},
    {311, "Invalid Format"},
    {312, "Invalid Access"},
    {313, "Invalid Data"},
    {315, "Invalid Drive"},
    {316, "Invalid Operation For Current Directory"},
    {317, "Not Same Device"},
    {318, "No More Files"},
    {319, "Write Protect"},
    {320, "Invalid Unit"},
    {321, "Device Not Ready"},
    {322, "Invalid Command"},
    {323, "Media Checksum Failed"},
    {324, "Invalid Length"},
    {325, "Seek Location Inaccessible"},
    {326, "Not DOS Disk"},
    {327, "Sector Not Found"},
    {328, "Out Of Paper"},
    {329, "Write Fault"},
    {330, "Read Fault"},
    {331, "General Failure"},
    {332, "Sharing Violation"},
    {333, "Lock Violation"},
    {334, "Wrong Disk"},
    {335, "FCB Unavailable"},
    {336, "Sharing Buffer Exceeded"},
    {337, "Code Page Mismatched"},
    {338, "Handle EOF"},
    {339, "Handle Disk Full"},
    {350, "Not Supported "},
    {351, "REM Not List"},
    {352, "Duplicate Name Encountered"},
    {353, "Invalid Network Path"},
    {354, "Network Busy"},
    {355, "Device Does Not Exist"},
    {356, "Too Many Commands"},
    {357, "Adapter/Hardware Failure"},
    {358, "Invalid Network Response"},
    {359, "Unexpected Network Error"},
    {360, "Invalid REM Adapter"},
    {361, "Print Queue Full"},
    {362, "No Spool Space"},
    {363, "Print Cancelled"},
    {364, "Network Name Deleted"},
    {365, "Network Access Denied"},
    {366, "Invalid Device Type"},
    {367, "Invalid Network Name"},
    {368, "Too Many Names"},
    {369, "Too Many Sessions"},
    {370, "Sharing Paused"},
    {371, "Request Not Accepted"},
    {372, "Network Redirection Paused"},
    {380, "File Already Exists"},
    {381, "Duplicate FCB"},
    {382, "Cannot Make"},
    {383, "Fail Critical Error"},
    {384, "Out Of Structures"},
    {385, "Already Assigned"},
    {386, "Invalid Password"},
    {387, "Invalid Parameter"},
    {388, "Network Write Fault"},
    {390, "System Component Not Loaded"},
    {391, "Unknown Error"},
    {401, "Stack overflow"},
    {402, "Null pointer de-reference"},
    {403, "Termination caused by signal.  (User break or Floating point)"},
    {404, "Arithmetic Overflow"},
    {405, "Variable out of range"},
    {406, "No return value from function"},
    {407, "No matching Case Label"},
    {408, "Long Integer Divide By Zero"},
    {409, "Index out of range"},
    {410, "Pure Virtual Function Called"},
    {411, "Recursive call into initialization of static data"},
    {412, "Context fault on initialization of static data"},
    {522, "Event posted to a report control"},
    {523, "Metafile record too large in report"},
    {524, "Unexpected error opening printer device"},
    {525, "Report is already open"},
    {526, "Unable to open APPLICATION (APPLICATION already active)"},
    {527, "Unable to open APPLICATION (system is MODAL)"},
    {528, "Unable to open APPLICATION"},
    {529, "Unable to open WINDOW or REPORT"},
    {530, "Unable to open MDI window (No APPLICATION active)"},
    {531, "Unable to open MDI window (system is MODAL)"},
    {532, "Unable to open MDI window on APPLICATION's thread"},
    {533, "Unable to open MDI WINDOW"},
    {534, "Too many keystrokes PRESSed"},
    {535, "Window is already open"},
    {536, "Window is not open"},
    {537, "ACCEPT loop requires a window"},
    {538, "PRINT must only be called for reports"},
    {539, "ENDPAGE must only be called for reports"},
    {540, "Unable to process ACCEPT (system is MODAL)"},
    {541, "Unable to create control (system is MODAL)"},
    {542, "Unable to complete operation (system is MODAL)"},
    {543, "Slider controls are only available in 32-bit programs"},
    {545, "Attempt to execute a modal event for not current thread"},
    {601, "Invalid DDE channel"},
    {602, "DDE channel is not open"},
    {603, "DDEexecute - invalid command"},
    {604, "DDEpoke - invalid command"},
    {605, "DDE transaction timed out"},
    {1010, "Invalid expression for EVALUATE"},
    {1011, "BIND has not been called for"},
    {1012, "Mismatched PUSHBIND/POPBIND"},
    {1013, "No evaluator exists"},
    {1014, "Unknown evaluation context"},
    {1015, "Not-omittable parameter of built-in function is omitted"},
};

// These texts are used by ErrorTextFor only when neither an override nor the string table has text
// for the number, for example after a test replaces the string table. Some wordings differ from
// kTexts: 408 here is "Division by zero", whereas the table says "Long Integer Divide By Zero".
// The numbers 403 and 410 to 412 have no fallback, so they go on to the unknown-error text.
constexpr NumberedText kFaultFallbacks[] = {
    {401, "Stack overflow"},          {402, "Null pointer de-reference"},
    {404, "Arithmetic overflow"},     {405, "Value out of range"},
    {406, "No return from function"}, {407, "No matching case label"},
    {408, "Division by zero"},        {409, "Index out of range"},
};

}  // namespace

// The numbers 501 to 515 are formatted rather than stored. Every other number is found by binary
// search in kTexts, which therefore must stay sorted in ascending order with no number repeated;
// an entry out of order would make lookups near it miss. On a miss, `out` is left untouched.
bool BuiltinErrorText(std::uint32_t number, std::string& out) {
  if (number >= 501 && number <= 515) {
    char buffer[32];
    // The `%02u` format pads to two digits, so 507 gives "Internal error 07" and 515 gives
    // "Internal error 15". The buffer has room to spare for any 32-bit value.
    std::snprintf(buffer, sizeof buffer, "Internal error %02u", number - 500);
    out = buffer;
    return true;
  }
  // This yields the first entry whose number is not less than the one sought. The comparator takes
  // the entry first and the number second, as lower_bound requires.
  auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), number,
                             [](const NumberedText& t, std::uint32_t n) { return t.number < n; });
  // For a gap such as 6, the search lands on 7, the numbers differ, and the result is false. Any
  // number past 1015 reaches the end and is also false.
  if (it == std::end(kTexts) || it->number != number) return false;
  out = it->text;
  return true;
}

// A linear scan suits the eight entries. The comparison is signed, so negative numbers and 0 never
// match.
const char* FaultFallbackText(std::int32_t number) {
  for (const NumberedText& t : kFaultFallbacks)
    if (static_cast<std::int32_t>(t.number) == number) return t.text;
  // Callers treat null as "no fallback" and go on to the unknown-error text.
  return nullptr;
}

}  // namespace tsl::core
